/*
 * Editors for single project options, each bound to one member of ProjectOptions and to the level
 * being edited: a node, optionally narrowed by a configuration and a platform. Load walks from the
 * node up to the project and shows what is in effect there, styled as set here, inherited or
 * unset. A user's edit runs the other way: Retrieve creates the level's record when needed and
 * RetrieveOption writes the editor's value into it. Unset removes the value, prunes the records
 * this empties and loads again. The loading_ flag keeps values put into an editor by Load from
 * being stored as edits.
 */
#include "projectview/dialogs/optionbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <map>

#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/dialogs/stringsbox.h"

namespace vide::pdialogs {

namespace sys = vardo::sys;
using dialogs::Q;
using dialogs::S;
using dialogs::T;

// The sizes are compared first, so the loop can index both strings with one counter. Folding works
// byte by byte.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for a negative char, which bytes of UTF-8 text can
  // be where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Null both when the node has no configuration list and when no entry matches. Case is ignored, so
// "debug" finds "Debug", and with duplicates the first one wins. The pointer refers into the
// node's list and dies with its entry, which Unset may erase.
ProjectConfig* FindNodeConfig(ProjectNode& node, std::string_view name) {
  ConfigList* list = node.configurations();
  if (!list) return nullptr;
  for (auto& c : *list)
    if (c && EqualsNoCase(c->name, name)) return c.get();
  return nullptr;
}

// Takes the optional list itself, so a node and a configuration can both be searched with it. Null
// means no list or no match, and the caller decides whether to create a record, as
// EnsureLevelRecord does.
PlatformOptions* FindPlatformRecord(std::optional<PlatformList>& platforms, std::string_view name) {
  if (!platforms) return nullptr;
  for (auto& p : *platforms)
    if (p && EqualsNoCase(p->name, name)) return p.get();
  return nullptr;
}

// ------------------------------------------------------------------ OptionBox

OptionBox::OptionBox(SettingsLevel& level, QWidget* editor) : level_(level), editor_(editor) {
  // The menu is a child of the editor widget, so Qt deletes it together with the editor. Clear
  // goes through OnClearSelect rather than straight to Unset, because boxes that share a member
  // have to be cleared together.
  clearMenu_ = new QMenu(editor);
  QAction* clear = clearMenu_->addAction(T("Clear"));
  connect(clear, &QAction::triggered, this, [this] { OnClearSelect(); });
  WatchEditorPart(editor);
}

OptionBox::~OptionBox() = default;

// A composite editor needs this for its inner widgets as well, since key and context menu events
// go first to the child that has the focus or lies under the mouse. The default policy makes Qt
// send a context menu event, which eventFilter then catches.
void OptionBox::WatchEditorPart(QWidget* w) {
  if (!w) return;
  w->installEventFilter(this);
  w->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Returning true swallows the event: Ctrl+Delete unsets the option instead of deleting text, and
// the Clear menu replaces the widget's own context menu. Everything else passes through.
bool OptionBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
      Unset();
      return true;
    }
  } else if (event->type() == QEvent::ContextMenu) {
    auto* c = static_cast<QContextMenuEvent*>(event);
    OpenClearMenu(qobject_cast<QWidget*>(watched), c->globalPos());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void OptionBox::OpenClearMenu(QWidget* from, const QPoint& pos) {
  // Focus moves before the menu opens, so a line edit that loses it emits editingFinished, and a
  // list typed there is stored before Clear can run.
  if (from) from->setFocus(Qt::MouseFocusReason);
  clearMenu_->popup(pos);
}

// Asks isHidden rather than isVisible, so a box on a page that is not showing still counts as
// visible unless it was hidden itself.
bool OptionBox::visible() const { return editor_ && !editor_->isHidden(); }
void OptionBox::setVisible(bool v) {
  if (editor_) editor_->setVisible(v);
  // A label placed directly inside the editor already follows the editor's visibility, so only an
  // outside label is switched here.
  if (label && label->parentWidget() != editor_) label->setVisible(v);
}
void OptionBox::setEnabled(bool e) {
  if (editor_) editor_->setEnabled(e);
}
bool OptionBox::isEnabled() const { return editor_ && editor_->isEnabled(); }

// Bold marks a value stored at the edited level, and the tinted background one that comes from
// another level. An unset value has neither. The style is remembered even when there is no editor
// to paint.
void OptionBox::SetStyle(OptionStyle style) {
  style_ = style;
  if (!editor_) return;
  QFont f = editor_->font();
  f.setBold(style == OptionStyle::setHere);
  editor_->setFont(f);
  QPalette p = editor_->palette();
  const QColor bg = style == OptionStyle::inherited ? QColor(QRgb(inheritedBackground)) : QColor(Qt::white);
  p.setColor(QPalette::Base, bg);
  p.setColor(QPalette::Button, bg);
  editor_->setPalette(p);
  // Child editors (the path box's line, a list's table) take the look too.
  for (QWidget* child : editor_->findChildren<QWidget*>()) {
    QFont cf = child->font();
    cf.setBold(style == OptionStyle::setHere);
    child->setFont(cf);
    QPalette cp = child->palette();
    cp.setColor(QPalette::Base, bg);
    child->setPalette(cp);
  }
  if (label) {
    QFont lf = label->font();
    lf.setBold(style == OptionStyle::setHere);
    label->setFont(lf);
  }
}

// For each node, from the current one up to the project, the levels are tried from most to least
// specific: the configuration's platform record, the node's platform record, the configuration's
// options, the node's own options. Without mergeValues the first hit ends the walk. With it, hits
// add up: a file holding A below a project holding B and A shows A, B.
void OptionBox::Load() {
  SettingsLevel& lv = level_;
  loading_ = true;
  // A destructor does the closing work because the walk returns from many places. FinalizeLoading
  // has to run before loading_ drops, as it may fill the editor, and the change signals from that
  // must not reach Retrieve as edits.
  struct Done {
    OptionBox* box;
    ~Done() {
      box->FinalizeLoading();
      box->loading_ = false;
    }
  } done{this};
  ProjectNode* cur = lv.currentNode;
  if (!cur) return;
  // Only the first hit sets the style. The walk starts at the edited node, so the nearest level
  // decides the look even when merging goes on to add values from further up.
  bool styled = false;
  auto style = [&](OptionStyle s) {
    if (!styled) {
      SetStyle(s);
      styled = true;
    }
  };
  // When merging, an empty value has nothing to add and is passed over. Otherwise being set is
  // enough, so a flag stored as false on a file ends the walk there and hides a true from the
  // project.
  auto check = [&](const ProjectOptions& o) { return mergeValues ? OptionCheck(o) : OptionSet(o); };
  // With configReplaces an empty list in a configuration still counts, because it replaces
  // whatever lies beyond it.
  auto configCheck = [&](const ProjectOptions& o) {
    return (!mergeValues || configReplaces) ? OptionSet(o) : OptionCheck(o);
  };
  const std::string platform = lv.platformName();
  for (ProjectNode* n = cur; n; n = n->parent) {
    const bool isProject = n->parent == nullptr;
    ProjectConfig* cfg = lv.hasConfig() ? FindNodeConfig(*n, *lv.currentConfig) : nullptr;
    bool cfgPlatformLoaded = false;
    if (cfg && lv.hasPlatform()) {
      PlatformOptions* rec = FindPlatformRecord(cfg->platforms(), platform);
      if (rec && rec->options() && check(*rec->options())) {
        LoadOption(rec->options());
        style(n == cur ? OptionStyle::setHere : OptionStyle::inherited);
        if (!mergeValues) return;
        cfgPlatformLoaded = true;
      }
    }
    // Where a configuration replaces, its platform record also shuts out the node's general record
    // for the same platform.
    if (lv.hasPlatform() && !(cfgPlatformLoaded && configReplaces)) {
      PlatformOptions* rec = FindPlatformRecord(n->platforms(), platform);
      if (rec && rec->options() && check(*rec->options())) {
        LoadOption(rec->options());
        // The node's platform record is the edited level only when no configuration is selected.
        // Under a configuration the same record is shown as inherited.
        style(n == cur && !lv.hasConfig() ? OptionStyle::setHere : OptionStyle::inherited);
        if (!mergeValues) return;
      }
    }
    if (cfg && cfg->options() && configCheck(*cfg->options())) {
      LoadOption(cfg->options());
      style(n == cur && !lv.hasPlatform() ? OptionStyle::setHere : OptionStyle::inherited);
      // With configReplaces the configuration's list ends the walk even while merging, so neither
      // the node's own options nor its parents add to it.
      if (!mergeValues || configReplaces) return;
    }
    const ProjectOptions* own = n->options();
    if (own && check(*own)) {
      LoadOption(own);
      // At the project a stored value that OptionCheck does not accept looks the same as no value.
      // A debug flag stored as false there, for example, is loaded but styled as unset.
      if (isProject && !OptionCheck(*own)) {
        style(OptionStyle::unset);
        return;
      }
      style(n == cur && !lv.hasConfig() && !lv.hasPlatform() ? OptionStyle::setHere : OptionStyle::inherited);
      if (!mergeValues || isProject) return;
    } else if (isProject) {
      // Nothing was found in the project's own options. The null resets a plain editor to its
      // default, while a merging list ignores it and keeps what it has collected. If a nearer
      // level already set the style, the unset style has no effect.
      LoadOption(nullptr);
      style(OptionStyle::unset);
      return;
    }
  }
}

// Collects what the edited level would receive without its own value, in the same order as Load.
// `passed` turns true at the edited level, and only levels after it are loaded. The walk does not
// stop at the first hit, so it suits boxes whose LoadOption gathers values. The edited level's
// record must already exist, as Retrieve ensures; without it a less specific level would be taken
// for the edited one and skipped.
void OptionBox::LoadInherited() {
  SettingsLevel& lv = level_;
  const std::string platform = lv.platformName();
  bool passed = false;
  for (ProjectNode* n = lv.currentNode; n; n = n->parent) {
    const bool isProject = n->parent == nullptr;
    bool skipNodePlatform = false;
    ProjectConfig* cfg = lv.hasConfig() ? FindNodeConfig(*n, *lv.currentConfig) : nullptr;
    if (cfg) {
      PlatformOptions* rec = lv.hasPlatform() ? FindPlatformRecord(cfg->platforms(), platform) : nullptr;
      bool loadCfg = true;
      // With a platform selected, the first record found is the edited level and is skipped. The
      // options of its configuration are then already inherited and get loaded below.
      if (rec) {
        if (passed && rec->options() && OptionSet(*rec->options())) LoadOption(rec->options());
        passed = true;
        if (configReplaces) skipNodePlatform = true;
      } else if (!passed) {
        passed = true;  // the configuration is the edited level
        loadCfg = false;
      }
      if (loadCfg && cfg->options() && OptionSet(*cfg->options())) {
        LoadOption(cfg->options());
        if (configReplaces) return;
      }
    }
    // On the edited node a platform record found while `passed` is still false is itself the
    // edited level, so it only sets the flag. Further up, the same kind of record is loaded.
    PlatformOptions* nodeRec =
        lv.hasPlatform() && !skipNodePlatform ? FindPlatformRecord(n->platforms(), platform) : nullptr;
    if (nodeRec) {
      if (passed) {
        if (nodeRec->options() && OptionSet(*nodeRec->options())) LoadOption(nodeRec->options());
      } else {
        passed = true;
      }
    } else if (!passed) {
      passed = true;  // the node's own options are the edited level
      continue;
    }
    const ProjectOptions* own = n->options();
    if (own && OptionSet(*own)) LoadOption(own);
    else if (isProject) LoadOption(nullptr);
  }
}

// Finds or creates the record for the current node, configuration and platform, adding only the
// missing links. Needs a current node. Records are held by unique_ptr, so the returned reference
// survives growth of the lists, but not an Unset that prunes the record.
ProjectOptions& OptionBox::EnsureLevelRecord() {
  SettingsLevel& lv = level_;
  ProjectNode& node = *lv.currentNode;
  auto ensureOptions = [](auto& owner) -> ProjectOptions& {
    if (!owner.options()) owner.setOptions(std::make_unique<ProjectOptions>());
    return *owner.options();
  };
  auto ensurePlatform = [&](std::optional<PlatformList>& list) -> PlatformOptions& {
    // An absent list is created first, then searched, so an existing record is reused even if its
    // name differs in case. A new record takes the platform name as selected.
    if (!list) list.emplace();
    if (PlatformOptions* rec = FindPlatformRecord(list, lv.platformName())) return *rec;
    auto rec = std::make_unique<PlatformOptions>();
    rec->name = lv.platformName();
    list->push_back(std::move(rec));
    return *list->back();
  };
  if (!lv.hasConfig()) {
    if (!lv.hasPlatform()) return ensureOptions(node);
    return ensureOptions(ensurePlatform(node.platforms()));
  }
  ProjectConfig* cfg = FindNodeConfig(node, *lv.currentConfig);
  if (!cfg) {
    if (!node.configurations()) node.setConfigurations(ConfigList());
    auto fresh = std::make_unique<ProjectConfig>();
    fresh->name = *lv.currentConfig;
    node.configurations()->push_back(std::move(fresh));
    cfg = node.configurations()->back().get();
  }
  if (!lv.hasPlatform()) return ensureOptions(*cfg);
  return ensureOptions(ensurePlatform(cfg->platforms()));
}

// Stores the editor's value at the edited level. It does nothing while loading, or filling an
// editor would write inherited values into the node as its own.
void OptionBox::Retrieve() {
  if (loading_ || !level_.currentNode) return;
  // Called before the project data is touched, so the handler still sees the old state.
  if (onModified) onModified();
  const bool isCfgOrPlt = level_.hasConfig() || level_.hasPlatform();
  // The record has to exist before RetrieveOption runs, because merging lists call LoadInherited
  // there and it looks for this level.
  ProjectOptions& record = EnsureLevelRecord();
  RetrieveOption(record, isCfgOrPlt);
  // A merging list has already run Load in RetrieveOption, and the style found there stands.
  if (mergeValues) return;
  // Only the project's own level can fall back to unset. Elsewhere even an empty value overrides
  // what is inherited, so it is shown as set here.
  if (!isCfgOrPlt && !level_.currentNode->parent)
    SetStyle(OptionCheck(record) ? OptionStyle::setHere : OptionStyle::unset);
  else
    SetStyle(OptionStyle::setHere);
}

// Takes the member out of the edited level and then removes containers this leaves empty, from the
// inside out: options, platform record, platform list, configuration, configuration list. The
// closing Load shows the value that now applies.
void OptionBox::Unset() {
  SettingsLevel& lv = level_;
  ProjectNode* node = lv.currentNode;
  if (!node) return;
  if (onModified) onModified();
  const std::string platform = lv.platformName();
  // Unsets the member in a platform list's record; drops records left empty.
  auto unsetPlatform = [&](std::optional<PlatformList>& list) {
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const auto& p) { return p && EqualsNoCase(p->name, platform); });
    if (it == list->end()) return;
    PlatformOptions& rec = **it;
    if (rec.options() && OptionSet(*rec.options())) UnsetOption(*rec.options());
    if (rec.options() && rec.options()->isEmpty()) rec.setOptions(nullptr);
    if (!rec.options()) list->erase(it);
    // An emptied list becomes an absent one. The check further down on whether a configuration
    // still has platforms relies on this.
    if (list->empty()) list.reset();
  };
  if (lv.hasConfig()) {
    ConfigList* configs = node->configurations();
    auto it = configs ? std::find_if(configs->begin(), configs->end(),
                                     [&](const auto& c) { return c && EqualsNoCase(c->name, *lv.currentConfig); })
                      : ConfigList::iterator();
    if (configs && it != configs->end()) {
      ProjectConfig& cfg = **it;
      if (lv.hasPlatform()) {
        unsetPlatform(cfg.platforms());
      } else {
        if (cfg.options() && OptionSet(*cfg.options())) UnsetOption(*cfg.options());
        if (cfg.options() && cfg.options()->isEmpty()) cfg.setOptions(nullptr);
      }
      // Configurations are pruned only on nodes below the project, so the project keeps its
      // entries even when they hold no options. `cfg` dangles after the erase and must not be used
      // past this point.
      if (node->parent && !cfg.options() && !cfg.platforms()) configs->erase(it);
      if (node->parent && configs->empty()) node->setConfigurations(std::nullopt);
    }
  } else if (lv.hasPlatform()) {
    unsetPlatform(node->platforms());
  } else if (ProjectOptions* own = node->options()) {
    if (OptionSet(*own)) UnsetOption(*own);
    if (own->isEmpty()) node->setOptions(nullptr);
  }
  Load();
}

// ------------------------------------------------------------------ members

namespace {

// Reads and writes an enum member as an int, so one box class can serve members of different enum
// types. Zero stands for unset throughout the integer boxes.
template <typename E>
IntMember EnumMember(E ProjectOptions::*m) {
  return {[m](const ProjectOptions& o) { return static_cast<int>(o.*m); },
          [m](ProjectOptions& o, int v) { o.*m = static_cast<E>(v); }};
}

ArrayMember PlainArray(OptStrings ProjectOptions::*m) {
  return {[m](const ProjectOptions& o) -> const OptStrings& { return o.*m; },
          [m](ProjectOptions& o, OptStrings v) { o.*m = std::move(v); }};
}

}  // namespace

// Maps a member's name to a getter and setter pair. Names not tested for end up at
// defaultNameSpace, so a new text member needs its own branch above the last return. An absent
// value is passed to the setters as an empty TextArg.
TextMember TextOption(std::string_view name) {
  if (name == "targetFileName")
    return {[](const ProjectOptions& o) -> const OptText& { return o.targetFileName(); },
            [](ProjectOptions& o, OptText v) { o.setTargetFileName(v ? TextArg(*v) : TextArg()); }};
  if (name == "targetDirectory")
    return {[](const ProjectOptions& o) -> const OptText& { return o.targetDirectory(); },
            [](ProjectOptions& o, OptText v) { o.setTargetDirectory(v ? TextArg(*v) : TextArg()); }};
  if (name == "objectsDirectory")
    return {[](const ProjectOptions& o) -> const OptText& { return o.objectsDirectory(); },
            [](ProjectOptions& o, OptText v) { o.setObjectsDirectory(v ? TextArg(*v) : TextArg()); }};
  // defaultNameSpace
  return {[](const ProjectOptions& o) -> const OptText& { return o.defaultNameSpace; },
          [](ProjectOptions& o, OptText v) { o.defaultNameSpace = std::move(v); }};
}

// The first four names are plain fields, while the others go through ProjectOptions' accessors.
// Any other name yields installCommands, so a new list needs a branch before the final return.
ArrayMember ArrayOption(std::string_view name) {
  if (name == "preprocessorDefinitions") return PlainArray(&ProjectOptions::preprocessorDefinitions);
  if (name == "libraries") return PlainArray(&ProjectOptions::libraries);
  if (name == "compilerOptions") return PlainArray(&ProjectOptions::compilerOptions);
  if (name == "linkerOptions") return PlainArray(&ProjectOptions::linkerOptions);
  using Get = const OptStrings& (ProjectOptions::*)() const;
  using Set = void (ProjectOptions::*)(OptStrings);
  auto viaSetter = [](Get g, Set s) -> ArrayMember {
    return {[g](const ProjectOptions& o) -> const OptStrings& { return (o.*g)(); },
            [s](ProjectOptions& o, OptStrings v) { (o.*s)(std::move(v)); }};
  };
  if (name == "includeDirs") return viaSetter(&ProjectOptions::includeDirs, &ProjectOptions::setIncludeDirs);
  if (name == "libraryDirs") return viaSetter(&ProjectOptions::libraryDirs, &ProjectOptions::setLibraryDirs);
  if (name == "prebuildCommands")
    return viaSetter(&ProjectOptions::prebuildCommands, &ProjectOptions::setPrebuildCommands);
  if (name == "postbuildCommands")
    return viaSetter(&ProjectOptions::postbuildCommands, &ProjectOptions::setPostbuildCommands);
  return viaSetter(&ProjectOptions::installCommands, &ProjectOptions::setInstallCommands);
}

IntMember IntOption(std::string_view name) {
  // Built once, on the first call. The string_view keys are fine here because they refer to
  // literals, which live as long as the program.
  static const std::map<std::string_view, SetBool ProjectOptions::*> bools = {
      {"debug", &ProjectOptions::debug},
      {"memoryGuard", &ProjectOptions::memoryGuard},
      {"profile", &ProjectOptions::profile},
      {"noLineNumbers", &ProjectOptions::noLineNumbers},
      {"strictNameSpaces", &ProjectOptions::strictNameSpaces},
      {"console", &ProjectOptions::console},
      {"compress", &ProjectOptions::compress},
      {"excludeFromBuild", &ProjectOptions::excludeFromBuild},
      {"fastMath", &ProjectOptions::fastMath},
  };
  if (auto it = bools.find(name); it != bools.end()) return EnumMember(it->second);
  if (name == "warnings") return EnumMember(&ProjectOptions::warnings);
  if (name == "optimization") return EnumMember(&ProjectOptions::optimization);
  if (name == "targetType") return EnumMember(&ProjectOptions::targetType);
  // The fallback for any name not matched above, so a new integer member must be added before it.
  return EnumMember(&ProjectOptions::buildBitDepth);
}

// ------------------------------------------------------------ text boxes

TextOptionBox::TextOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor)
    : OptionBox(level, editor), member_(TextOption(member)) {
  optionMember = std::string(member);
}
void TextOptionBox::UnsetOption(ProjectOptions& o) { member_.set(o, std::nullopt); }
bool TextOptionBox::OptionSet(const ProjectOptions& o) const { return member_.get(o).has_value(); }
// Stricter than OptionSet: an empty text is set but does not pass here. On a file it therefore
// still hides the project's text, while on the project it is styled as unset.
bool TextOptionBox::OptionCheck(const ProjectOptions& o) const {
  const OptText& v = member_.get(o);
  return v && !v->empty();
}

StringOptionBox::StringOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : TextOptionBox(level, member, new QLineEdit(parent)) {
  // textEdited fires for typing but not for setText, so loading a value does not store it again.
  // Each keystroke is stored at once.
  connect(edit(), &QLineEdit::textEdited, this, [this] { Retrieve(); });
}
QLineEdit* StringOptionBox::edit() const { return static_cast<QLineEdit*>(editor()); }
void StringOptionBox::LoadOption(const ProjectOptions* o) {
  const OptText* v = o ? &member_.get(*o) : nullptr;
  edit()->setText(v && *v ? Q(**v) : QString());
  edit()->deselect();
}
// A cleared box stores an empty text, not an absent one. Going back to the inherited text takes
// Unset.
void StringOptionBox::RetrieveOption(ProjectOptions& o, bool) { member_.set(o, S(edit()->text())); }

PathOptionBox::PathOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : TextOptionBox(level, member, new dialogs::PathBox(dialogs::PathBox::Browse::directory, parent)) {
  WatchEditorPart(pathBox()->lineEdit());
  connect(pathBox(), &dialogs::PathBox::modified, this, [this] { OnPathModified(); });
}
dialogs::PathBox* PathOptionBox::pathBox() const { return static_cast<dialogs::PathBox*>(editor()); }
// The relative form is put back into the box before Retrieve, since RetrieveOption reads the path
// from there. Without a current project the directory is empty and the path is only tidied.
void PathOptionBox::OnPathModified() {
  if (loading_) return;
  const std::string projectDir = level().currentProject ? level().currentProject->projectDir() : std::string();
  const std::string relative = MakeOptionPathRelative(S(pathBox()->path()), projectDir);
  pathBox()->setPath(Q(relative));
  Retrieve();
}
void PathOptionBox::LoadOption(const ProjectOptions* o) {
  const OptText* v = o ? &member_.get(*o) : nullptr;
  pathBox()->setPath(v && *v ? Q(**v) : QString());
  pathBox()->lineEdit()->deselect();
}
void PathOptionBox::RetrieveOption(ProjectOptions& o, bool) {
  member_.set(o, sys::MakeSlashPath(S(pathBox()->path())));
}

// ------------------------------------------------------------ list boxes

MultiStringOptionBox::MultiStringOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor)
    : OptionBox(level, editor), member_(ArrayOption(member)) {
  optionMember = std::string(member);
  // Lists merge by default: the editor shows the level's own entries together with the inherited
  // ones, and RetrieveOption separates them again.
  mergeValues = true;
}

bool MultiStringOptionBox::Same(const std::string& a, const std::string& b) const {
  return caseSensitive ? a == b : EqualsNoCase(a, b);
}

// When merging, the editor is left alone and entries gather in tempStrings_, skipping those
// already present. The walk starts at the nearest level, so its entries come first and its
// spelling wins when case is ignored.
void MultiStringOptionBox::LoadOption(const ProjectOptions* o) {
  const OptStrings* list = o ? &member_.get(*o) : nullptr;
  if (!mergeValues) {
    SetStrings(list && *list ? **list : std::vector<std::string>());
    return;
  }
  if (!list || !*list) return;
  if (!tempStrings_) tempStrings_.emplace();
  for (const std::string& s : **list)
    if (std::none_of(tempStrings_->begin(), tempStrings_->end(), [&](const std::string& t) { return Same(s, t); }))
      tempStrings_->push_back(s);
}

// Shows the merged list once the walk is over. With nothing collected the editor is emptied, so no
// entries of a previous node stay behind.
void MultiStringOptionBox::FinalizeLoading() {
  if (!mergeValues) return;
  SetStrings(tempStrings_ ? *tempStrings_ : std::vector<std::string>());
  tempStrings_.reset();
}

// The editor holds own and inherited entries mixed, so the inherited ones are taken out before
// storing. With A from the project and B, C, A in the editor, the file stores B, C. Deleting an
// inherited A has no lasting effect, as the final Load brings it back.
void MultiStringOptionBox::RetrieveOption(ProjectOptions& o, bool isCfgOrPlt) {
  std::vector<std::string> strings = GetStrings();
  member_.set(o, std::nullopt);
  bool store = true;
  if (mergeValues) {
    // LoadInherited adds to tempStrings_, so it must start empty here, and be emptied again below
    // before Load collects anew.
    tempStrings_.reset();
    LoadInherited();
    // Where the configuration's list replaces the others, it has to be complete, so entries that
    // also occur elsewhere are kept.
    if (!configReplaces || level().hasPlatform()) {
      if (tempStrings_)
        std::erase_if(strings, [&](const std::string& s) {
          return std::any_of(tempStrings_->begin(), tempStrings_->end(),
                             [&](const std::string& t) { return Same(s, t); });
        });
    }
    tempStrings_.reset();
    // An empty list is stored only for a configuration with configReplaces and no platform, where
    // it means "no entries". In other merging cases it would add nothing, so the member stays
    // absent.
    if ((!configReplaces || !isCfgOrPlt || level().hasPlatform()) && strings.empty()) store = false;
  }
  if (store) member_.set(o, std::move(strings));
  Load();
}

void MultiStringOptionBox::UnsetOption(ProjectOptions& o) { member_.set(o, std::nullopt); }
bool MultiStringOptionBox::OptionSet(const ProjectOptions& o) const {
  const OptStrings& v = member_.get(o);
  if (!v) return false;
  // An empty list counts as set unless the box merges without configReplaces, where it changes
  // nothing.
  return !(mergeValues && !configReplaces) || !v->empty();
}
bool MultiStringOptionBox::OptionCheck(const ProjectOptions& o) const {
  const OptStrings& v = member_.get(o);
  return v && !v->empty();
}

// Accepts both bare values and switches. With "D" to keep, "-DFOO=1" gives "FOO=1", "FOO" stays as
// it is, and "-UBAR" gives none, as does a lone dash. With no switch to keep, each item is
// returned whole.
std::optional<std::string> StripSwitch(std::string_view item, std::string_view switchToKeep) {
  if (switchToKeep.empty() || item.empty() || item[0] != '-') return std::string(item);
  if (item.substr(1, switchToKeep.size()) != switchToKeep) return std::nullopt;
  return std::string(item.substr(1 + switchToKeep.size()));
}

std::vector<std::string> SwitchListBox::strings() const {
  std::vector<std::string> out;
  for (const std::string& piece : Split(S(text())))
    if (auto kept = StripSwitch(piece, switchToKeep)) out.push_back(*kept);
  return out;
}

StringArrayOptionBox::StringArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : MultiStringOptionBox(level, member, new SwitchListBox(parent)) {
  // editingFinished also comes on a mere loss of focus, so the modified flag tells whether
  // anything was typed. It is cleared before storing, so Enter followed by leaving the box stores
  // only once.
  connect(listBox(), &QLineEdit::editingFinished, this, [this] {
    if (listBox()->isModified()) {
      listBox()->setModified(false);
      Retrieve();
    }
  });
}
SwitchListBox* StringArrayOptionBox::listBox() const { return static_cast<SwitchListBox*>(editor()); }
void StringArrayOptionBox::setSwitchToKeep(std::string s) { listBox()->switchToKeep = std::move(s); }
std::vector<std::string> StringArrayOptionBox::GetStrings() const { return listBox()->strings(); }
void StringArrayOptionBox::SetStrings(const std::vector<std::string>& value) {
  listBox()->setStrings(value);
  listBox()->setModified(false);
}

StringsArrayOptionBox::StringsArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : MultiStringOptionBox(level, member, new dialogs::StringsBox(parent)) {
  // The inner list takes the keys and mouse clicks, so it needs the event filter in addition to
  // the outer widget.
  WatchEditorPart(stringsBox()->list);
  stringsBox()->NotifyModified = [this](dialogs::ListEditBox&) {
    Retrieve();
    return true;
  };
}
dialogs::StringsBox* StringsArrayOptionBox::stringsBox() const { return static_cast<dialogs::StringsBox*>(editor()); }
std::vector<std::string> StringsArrayOptionBox::GetStrings() const { return stringsBox()->strings(); }
void StringsArrayOptionBox::SetStrings(const std::vector<std::string>& value) { stringsBox()->setStrings(value); }

DirsArrayOptionBox::DirsArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : MultiStringOptionBox(level, member, new dialogs::DirectoriesBox(parent)) {
  WatchEditorPart(dirsBox()->list);
  dirsBox()->NotifyModified = [this](dialogs::ListEditBox&) {
    OnEditorModified();
    return true;
  };
}
dialogs::DirectoriesBox* DirsArrayOptionBox::dirsBox() const {
  return static_cast<dialogs::DirectoriesBox*>(editor());
}
std::vector<std::string> DirsArrayOptionBox::GetStrings() const { return dirsBox()->strings(); }
void DirsArrayOptionBox::SetStrings(const std::vector<std::string>& value) { dirsBox()->setStrings(value); }

// Tidies pasted switches and paths before storing. The editor is rewritten first because Retrieve
// reads the entries back from it.
void DirsArrayOptionBox::OnEditorModified() {
  if (loading_) return;
  std::vector<std::string> entries = dirsBox()->strings();
  bool changed = false;
  // With "I" to keep, the entry "-Isrc -Llib inc" becomes the two entries "src" and "inc".
  if (!switchToKeep.empty()) {
    std::vector<std::string> split;
    for (const std::string& entry : entries) {
      // Whitespace-separated tokens; switches of another letter are dropped.
      size_t i = 0;
      while (i < entry.size()) {
        while (i < entry.size() && std::isspace(static_cast<unsigned char>(entry[i]))) ++i;
        size_t j = i;
        while (j < entry.size() && !std::isspace(static_cast<unsigned char>(entry[j]))) ++j;
        if (j > i) {
          std::string token = entry.substr(i, j - i);
          if (token[0] == '-') {
            changed = true;
            if (auto kept = StripSwitch(token, switchToKeep); kept && !kept->empty()) split.push_back(*kept);
          } else {
            split.push_back(token);
          }
        }
        i = j;
      }
    }
    // The token form is used only if a dash token was met. Otherwise the entries stay whole, so a
    // directory name with spaces is not cut up.
    if (changed) entries = std::move(split);
  }
  // Each entry as a path box commit would store it.
  const std::string projectDir = level().currentProject ? level().currentProject->projectDir() : std::string();
  for (std::string& e : entries) {
    std::string r = MakeOptionPathRelative(e, projectDir);
    if (r != e) {
      e = std::move(r);
      changed = true;
    }
  }
  if (changed) dirsBox()->setStrings(entries);
  Retrieve();
}

// ------------------------------------------------------- integer members

IntOptionBox::IntOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor)
    : OptionBox(level, editor), member_(IntOption(member)) {
  optionMember = std::string(member);
}
// Zero is the unset value that OptionSet tests against.
void IntOptionBox::UnsetOption(ProjectOptions& o) { member_.set(o, 0); }
bool IntOptionBox::OptionSet(const ProjectOptions& o) const { return member_.get(o) != 0; }

// ------------------------------------------------------------ check boxes

BoolOptionBox::BoolOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : IntOptionBox(level, member, new QCheckBox(parent)) {
  // clicked comes from the user and not from setChecked, so LoadOption does not cause a store.
  connect(checkBox(), &QCheckBox::clicked, this, [this] { Retrieve(); });
}
QCheckBox* BoolOptionBox::checkBox() const { return static_cast<QCheckBox*>(editor()); }
void BoolOptionBox::LoadOption(const ProjectOptions* o) {
  checkBox()->setChecked(o && member_.get(*o) == static_cast<int>(SetBool::true_));
}
// Unchecking has to be stored as false below the project or for a configuration or platform, since
// an unset member would let an inherited true show again. The project's own level has nothing
// above it, so there unset is enough.
void BoolOptionBox::RetrieveOption(ProjectOptions& o, bool isCfgOrPlt) {
  SetBool v = SetBool::true_;
  if (!checkBox()->isChecked())
    v = (level().currentNode->parent || isCfgOrPlt) ? SetBool::false_ : SetBool::unset;
  member_.set(o, static_cast<int>(v));
}
bool BoolOptionBox::OptionCheck(const ProjectOptions& o) const {
  return member_.get(o) == static_cast<int>(SetBool::true_);
}

CheckBoxForEnumOptionBox::CheckBoxForEnumOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent)
    : IntOptionBox(level, member, new QCheckBox(parent)) {
  // Several check boxes can stand for different values of one member. After one is stored the
  // others reload, so that the one for the former value loses its check.
  connect(checkBox(), &QCheckBox::clicked, this, [this] {
    Retrieve();
    if (!siblings) return;
    for (OptionBox* b : siblings())
      if (b != this && b->optionMember == optionMember && qobject_cast<CheckBoxForEnumOptionBox*>(b)) b->Load();
  });
}
QCheckBox* CheckBoxForEnumOptionBox::checkBox() const { return static_cast<QCheckBox*>(editor()); }
// Clears the shared member through every sibling box bound to it. The first Unset removes the
// value, and the later ones find it gone and mainly refresh their own check and style. Without a
// sibling list only this box is cleared.
void CheckBoxForEnumOptionBox::OnClearSelect() {
  if (!siblings) return Unset();
  for (OptionBox* b : siblings())
    if (b->optionMember == optionMember && qobject_cast<CheckBoxForEnumOptionBox*>(b)) b->Unset();
}
void CheckBoxForEnumOptionBox::LoadOption(const ProjectOptions* o) {
  checkBox()->setChecked((o ? member_.get(*o) : 0) == enumValue);
}
void CheckBoxForEnumOptionBox::RetrieveOption(ProjectOptions& o, bool) {
  if (checkBox()->isChecked()) member_.set(o, enumValue);
}

// ------------------------------------------------------------ drop boxes

DropOptionBox::DropOptionBox(SettingsLevel& level, std::string_view member,
                             std::vector<std::pair<int, const char*>> rows, QWidget* parent)
    : IntOptionBox(level, member, new QComboBox(parent)) {
  for (const auto& [tag, text] : rows) dropBox()->addItem(T(text), tag);
  // activated fires for a user's choice, even of the row already shown, so picking an inherited
  // value again stores it at this level. Setting the index from code does not fire it.
  connect(dropBox(), &QComboBox::activated, this, [this] { Retrieve(); });
}
QComboBox* DropOptionBox::dropBox() const { return static_cast<QComboBox*>(editor()); }
void DropOptionBox::LoadOption(const ProjectOptions* o) {
  const int v = o ? member_.get(*o) : 0;
  const int row = dropBox()->findData(v);
  // Unset and values without a row both show the first row, so the first row passed to the
  // constructor acts as the default.
  dropBox()->setCurrentIndex(v == 0 || row < 0 ? 0 : row);
}
void DropOptionBox::RetrieveOption(ProjectOptions& o, bool) {
  member_.set(o, dropBox()->currentIndex() < 0 ? 0 : dropBox()->currentData().toInt());
}

TargetTypeDB::TargetTypeDB(SettingsLevel& level, QWidget* parent)
    : DropOptionBox(level, "targetType",
                    {{int(TargetTypes::executable), "Executable"},
                     {int(TargetTypes::sharedLibrary), "Shared Library"},
                     {int(TargetTypes::staticLibrary), "Static Library"}},
                    parent) {}
// At the project a value of 1 is styled as unset, just like 0. On other levels OptionSet decides,
// so 1 still counts as a value of its own there.
bool TargetTypeDB::OptionCheck(const ProjectOptions& o) const { return int(o.targetType) > 1; }

OptimizationDB::OptimizationDB(SettingsLevel& level, QWidget* parent)
    : DropOptionBox(level, "optimization",
                    {{int(OptimizationStrategy::none), "None"},
                     {int(OptimizationStrategy::speed), "For Speed (-O2)"},
                     {int(OptimizationStrategy::size), "For Size (-Os)"}},
                    parent) {}
bool OptimizationDB::OptionCheck(const ProjectOptions& o) const { return int(o.optimization) > 1; }

WarningsDB::WarningsDB(SettingsLevel& level, QWidget* parent)
    : DropOptionBox(level, "warnings",
                    {{int(WarningsOption::normal), "Normal"},
                     {int(WarningsOption::none), "None"},
                     {int(WarningsOption::all), "All"}},
                    parent) {}
bool WarningsDB::OptionCheck(const ProjectOptions& o) const {
  return o.warnings == WarningsOption::normal || o.warnings == WarningsOption::all;
}

// ------------------------------------------------------------ path helpers

bool vString_IsPathRelatedTo(std::string_view path, std::string_view to) {
  // Splits both paths twice and compares the leading results exactly, case included. Paths with
  // nothing left after the first split are not related. The relation is loose: it does not require
  // `path` to lie inside `to`.
  if (path.empty() || to.empty()) return false;
  std::string p1, r1, p2, r2;
  sys::SplitDirectory(path, p1, r1);
  sys::SplitDirectory(to, p2, r2);
  // Linux file identity: the components are compared exactly.
  if (p1 != p2 || r1.empty() || r2.empty()) return false;
  std::string q1, s1, q2, s2;
  sys::SplitDirectory(r1, q1, s1);
  sys::SplitDirectory(r2, q2, s2);
  return q1 == q2;
}

// Turns a typed path into the form kept in the options: relative to the project directory when the
// two are related, without a trailing slash, and "." for the directory itself. An empty path stays
// empty and so remains distinct from ".".
std::string MakeOptionPathRelative(std::string_view typed, std::string_view projectDir) {
  std::string path = sys::ValidPathBufCopy(typed);
  if (path == "." || path == "..") return path;
  if (path == "./") return ".";
  // Paths starting with ".." are taken as relative already and lose only a trailing slash, so
  // "../lib/" becomes "../lib".
  if (path.size() > 2 && path.compare(0, 2, "..") == 0) {
    if (path.back() == '/') path.pop_back();
    return path;
  }
  if (path.empty()) return path;
  if (!projectDir.empty() && vString_IsPathRelatedTo(path, projectDir)) {
    path = sys::MakePathRelative(path, projectDir);
    // An empty result would read as no path at all, so the project directory is written as ".".
    if (path.empty()) return ".";
  }
  // The size check keeps the root "/" intact.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace vide::pdialogs
