// A project file opened the way the IDE opens it: the assembled IDE reads the
// file (and makes its workspace around it), shows it in the project view
// with the tree, the tool bar's configuration boxes and the menus following,
// opens each project's popup menu, and closes it again with Project > Close.
// A crash anywhere on that way is found here, not only in the reader.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/assembly.h"
#include "fuzz/fuzz_check.h"
#include "project/project.h"
#include "project/workspace.h"
#include "projectview/projectview.h"
#include "runtime/sys/prompter.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "vx/compilerlibrary.h"

namespace {

// Every question is answered No, every message OK: nothing is saved over the
// input and no other file is asked for.
class NoPrompter : public vide::Prompter {
 public:
  vide::PromptAnswer Ask(const std::string&, const std::string&, vide::PromptButtons buttons) override {
    return buttons == vide::PromptButtons::ok ? vide::PromptAnswer::ok : vide::PromptAnswer::no;
  }
};

struct Session {
  std::unique_ptr<QApplication> qt;
  std::unique_ptr<QTemporaryDir> settings, work;
  std::unique_ptr<vide::AssembledIDE> ide;
  NoPrompter prompter;
};

Session* session = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  session = new Session;
  session->qt = std::make_unique<QApplication>(*argc, *argv);
  session->settings = std::make_unique<QTemporaryDir>();
  session->work = std::make_unique<QTemporaryDir>();
  setenv("XDG_CONFIG_HOME", session->settings->path().toLocal8Bit().constData(), 1);
  vide::compilerLibrary().Load();
  session->ide = std::make_unique<vide::AssembledIDE>(QStringList{"vardo-ide"});
  session->ide->app().ide().SetPrompter(&session->prompter);
  FUZZ_CHECK(session->ide->Init(), "the IDE starts");
  // The IDE goes while the toolkit is still there, as when the program ends;
  // the toolkit itself is left to the end of the process.
  std::atexit([] { session->ide.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vide::IDEApp& app = session->ide->app();
  vide::IDEWorkSpace& ide = app.ide();
  const QString project = session->work->filePath("fuzz.vpj");
  // Each input is a project of its own: its workspace is made around it.
  QFile::remove(session->work->filePath("fuzz.vws"));
  {
    QFile file(project);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input is written");
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  if (ide.OpenProjectFile(project)) {
    auto* view = dynamic_cast<vide::ProjectView*>(ide.projectView());
    FUZZ_CHECK(view != nullptr, "an opened project shows in the project view");
    view->FinishFilling();
    QApplication::processEvents();
    ide.UpdateMenus();
    view->Projects();
    if (vide::Workspace* ws = view->workspace())
      for (const auto& p : ws->projects) {
        std::unique_ptr<QMenu> popup = view->MakePopupMenu(p->topNode(), Qt::ControlModifier | Qt::ShiftModifier);
        FUZZ_CHECK(popup && !popup->actions().isEmpty(), "a project row has its popup menu");
      }
    FUZZ_CHECK(ide.CloseWorkspace(), "Project > Close closes an opened project");
  }
  QApplication::processEvents();
  FUZZ_CHECK(ide.projectView() == nullptr, "nothing is left open");
  return 0;
}
