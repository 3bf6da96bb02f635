// Help > API Reference: the help viewer is a child process that says
// "Exited" on its output when the user closes it, and is told "Quit" when the
// IDE shuts down. While it runs, the item raises its windows.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "debugger/engine/mi/process.h"
#include "shell/ideworkspace.h"

namespace vide {

void IDEWorkSpace::MenuHelpApiReference() {
  if (helpViewer_) {
    // One viewer: asked again, its windows come to the front.
    mi::Process_ShowWindows(static_cast<int>(helpViewer_->processId()));
    return;
  }
  QString program = helpViewerProgram_;
  if (program.isEmpty()) {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("kestrova");
    program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("kestrova");
  }
  auto* p = new QProcess(this);
  p->setProgram(program);
  connect(p, &QProcess::readyReadStandardOutput, this, [this, p] {
    // One line per turn; "Exited" (any case) means the viewer is gone.
    while (helpViewer_ == p && p->canReadLine()) {
      const QByteArray line = p->readLine(1024).trimmed();
      if (line.compare("Exited", Qt::CaseInsensitive) == 0) {
        helpViewer_ = nullptr;
        p->closeWriteChannel();
        if (!p->waitForFinished(1000)) {
          p->kill();
          p->waitForFinished(1000);
        }
        p->deleteLater();
      }
    }
  });
  connect(p, &QProcess::finished, this, [this, p] {
    if (helpViewer_ == p) helpViewer_ = nullptr;
    p->deleteLater();
  });
  p->start();
  if (!p->waitForStarted(3000)) {
    SetStatusText(tr("The help viewer %1 could not be started.").arg(program));
    delete p;
    return;
  }
  helpViewer_ = p;
}

void IDEWorkSpace::CloseHelpViewer() {
  if (!helpViewer_) return;
  QProcess* p = helpViewer_;
  helpViewer_ = nullptr;
  p->disconnect(this);
  if (p->state() != QProcess::NotRunning) {
    p->write("Quit\n");
    p->closeWriteChannel();
    // A viewer that does not quit in time is ended: shut-down never hangs on it.
    if (!p->waitForFinished(helpViewerQuitTimeoutMs_)) {
      p->terminate();
      if (!p->waitForFinished(1000)) {
        p->kill();
        p->waitForFinished(1000);
      }
    }
  }
  delete p;
}

}  // namespace vide
