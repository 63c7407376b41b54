#include "pipeline/Pipeline.h"
#include "pipeline/Preflight.h"
#include "ui/Project.h"
// the window itself
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QShortcut>
#include <QMessageBox>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "config/CodePage.h"
#include "config/Defaults.h"
#include "output/Assembly.h"
#include "output/IconStep.h"
#include "sfx/core/BlockFormat.h"
#include "ui/Application.h"
#include "ui/AboutDialog.h"
#include "ui/Artwork.h"
#include "ui/FinishDialog.h"
#include "ui/WindowFrame.h"
#include "ui/WindowLanguage.h"
#include "output/Sentences.h"
#include "platform/File.h"

using namespace tarvelo::ui;
using tarvelo::AnsiCodePage;

namespace {

const char* const kRememberedName = "tarveloFileName";

// Plain texts: a character the code page lacks becomes "?", as an ANSI
// control would show it.
std::string AnsiText(const QString& s) { return AnsiCodePage().FromUtf8Lossy(s.toStdString()); }
// Paths: exact or not at all.
std::string AnsiPath(const QString& s) { return AnsiCodePage().FromUtf8(s.toStdString()); }

QLabel* MakeLabel(QWidget* parent, const QString& name, int x, int y, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->move(x, y);
  l->adjustSize();
  return l;
}

template <class W>
W* Place(W* w, const QString& name, int x, int y, int width, int height) {
  w->setObjectName(name);
  w->setGeometry(x, y, width, height);
  return w;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w, int h) {
  return Place(new QLineEdit(parent), name, x, y, w, h);
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, int x, int y, int w, int h, const QString& text) {
  auto* c = Place(new QCheckBox(text, parent), name, x, y, w, h);
  c->setAttribute(Qt::WA_Hover);  // highlighted while the mouse is over it
  return c;
}

QComboBox* MakeEditableCombo(QWidget* parent, const QString& name, int x, int y, int w, int h,
                             const QStringList& proposals) {
  auto* c = Place(new QComboBox(parent), name, x, y, w, h);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(proposals);
  c->setCurrentIndex(-1);
  c->setEditText(QString());
  return c;
}

QFileDialog* MakeFileDialog(QWidget* parent, const char* name, const QString& filter, QFileDialog::AcceptMode accept,
                            QFileDialog::FileMode mode, const QString& initialName) {
  auto* d = new QFileDialog(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setOption(QFileDialog::DontConfirmOverwrite, true);
  d->setAcceptMode(accept);
  d->setFileMode(mode);
  d->setNameFilter(filter);
  d->setDefaultSuffix(QString());
  d->setProperty(kRememberedName, initialName);
  return d;
}

// Qt's form of a one-entry filter "description|pattern".
QString Filter(const QString& description, const QString& pattern) {
  return description + QStringLiteral(" (") + pattern + QStringLiteral(")");
}

// What a row of a control table makes.
enum class Kind {
  Label,          // sized to its text: only the place's corner counts
  Edit,
  ButtonEdit,
  NumericEdit,
  Memo,
  Check,          // captioned `text`
  EditableCombo,  // `items` proposed, the text left empty
  DropDown,       // `items`, the first one chosen
  GroupBox,       // captioned `text`
  PageControl,
  Button,         // captioned `text`, with `glyph`
  Link,           // `text` leading to the feedback page, raised
  StatusLine,
};

// One control: the member that keeps it (none for most labels), its object
// name (the table's suffix added), place, texts and what its kind needs.
struct Control {
  Kind kind;
  std::function<void(QWidget*)> keep;
  const char* name;
  QRect place;
  const char* text = "";
  QStringList items = {};
  const char* tip = "";
  Glyph glyph = Glyph::Info;
};

template <class T>
std::function<void(QWidget*)> Into(T*& member) {
  return [&member](QWidget* w) { member = static_cast<T*>(w); };
}

QWidget* Make(QWidget* parent, const Control& c, const QString& name) {
  const QRect& r = c.place;
  const QString text = QCoreApplication::translate("MainWindow", c.text);
  switch (c.kind) {
    case Kind::Label:
      return MakeLabel(parent, name, r.x(), r.y(), text);
    case Kind::Edit:
      return MakeEdit(parent, name, r.x(), r.y(), r.width(), r.height());
    case Kind::ButtonEdit:
      return Place(new ButtonEdit(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::NumericEdit:
      return Place(new NumericEdit(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Memo:
      return Place(new Memo(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Check:
      return MakeCheck(parent, name, r.x(), r.y(), r.width(), r.height(), text);
    case Kind::EditableCombo:
      return MakeEditableCombo(parent, name, r.x(), r.y(), r.width(), r.height(), c.items);
    case Kind::DropDown: {
      auto* d = Place(new DropDownList(parent), name, r.x(), r.y(), r.width(), r.height());
      d->addItems(c.items);
      d->setCurrentIndex(0);
      return d;
    }
    case Kind::GroupBox:
      return Place(new GroupBox(text, parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::PageControl:
      return Place(new PageControl(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Button:
      return Place(new BitmapButton(text, GlyphStrip(c.glyph), parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Link: {
      auto* l = Place(new LinkLabel(text, QUrl(QString::fromLatin1(kFeedbackUrl)), parent), name, r.x(), r.y(),
                      r.width(), r.height());
      l->setRaised(true);
      return l;
    }
    case Kind::StatusLine:
      return Place(new StatusLine(parent), name, r.x(), r.y(), r.width(), r.height());
  }
  return nullptr;
}

// Makes the table's controls in its order, each named with `suffix` added.
void MakeControls(QWidget* parent, const std::vector<Control>& table, const QString& suffix = {}) {
  for (const Control& c : table) {
    QWidget* w = Make(parent, c, QString::fromLatin1(c.name) + suffix);
    if (*c.tip) w->setToolTip(QCoreApplication::translate("MainWindow", c.tip));
    if (c.keep) c.keep(w);
  }
}

QWidget* NewPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

const char* const kSilentHint =
    QT_TRANSLATE_NOOP("MainWindow",
                      "把\u201C显示详细解压过程\u201D和\u201C显示路径选择对话框\u201D都去掉勾选\uFF0C\n"
                      "然后清空\u201C开始提示信息\u201D中的内容\uFF0C方可实现完全静默安装\u3002");
const char* const kPercentTHint = QT_TRANSLATE_NOOP("MainWindow", "%T代表安装目录");

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), projectLevel_(tarvelo::pipeline::kDefaultLevel) {
  setObjectName(QStringLiteral("MainWindow"));
  SetUpWindowFrame(this, QStringLiteral("Tarvelo"), QSize(483, 464));
  BuildControls();
  TurnToFirstPages();
}

void MainWindow::BuildControls() {
  BuildFrame();
  BuildBasicPage();
  BuildTextPage();
  BuildOtherPage();
  BuildProjectPage();
  BuildLanguagePage();
  // The defaults' own texts, whatever the ANSI code page can hold: reading
  // them converts as it does for typed text.
  ShowSettings(tarvelo::DefaultInstallerSettings(tarvelo::CodePage::Utf8()), tarvelo::CodePage::Utf8());
  // The form description leaves the third page selected; TurnToFirstPages turns
  // to the first.
  pages->setCurrentIndex(2);
  BuildTabChain();
  BuildDialogs();
  ConnectHandlers();
}

// The window's own controls and the archive and installer fields above the pages.
void MainWindow::BuildFrame() {
  MakeControls(this, {
      {Kind::GroupBox, Into(filesGroup), "filesGroup", {10, 8, 463, 73}, QT_TRANSLATE_NOOP("MainWindow", "基本设置")},
      {Kind::PageControl, Into(pages), "pages", {10, 86, 464, 322}},
      {Kind::Button, Into(silentButton), "silentButton", {152, 414, 127, 25}, QT_TRANSLATE_NOOP("MainWindow", "设定静默安装\u3000"), {}, "",
       Glyph::SilentNote},
      {Kind::Button, Into(aboutButton), "aboutButton", {290, 414, 75, 25}, QT_TRANSLATE_NOOP("MainWindow", "关于"), {}, "", Glyph::Info},
      {Kind::Button, Into(createButton), "createButton", {369, 414, 96, 25}, QT_TRANSLATE_NOOP("MainWindow", "开始创建"), {}, "", Glyph::ArrowRight},
      {Kind::Link, Into(feedbackLink), "feedbackLink", {10, 420, 126, 24}, QT_TRANSLATE_NOOP("MainWindow", "意见反馈")},
      {Kind::StatusLine, Into(statusLine), "statusLine", {0, 445, 483, 19}},
  });
  MakeControls(filesGroup, {
      {Kind::Label, Into(archiveLabel), "archiveLabel", {11, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "7z压缩文件:")},
      {Kind::ButtonEdit, Into(archiveEdit), "archiveEdit", {82, 15, 367, 20}},
      {Kind::Label, Into(installerLabel), "installerLabel", {11, 45, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "自解压文件:")},
      {Kind::ButtonEdit, Into(installerEdit), "installerEdit", {82, 40, 367, 20}},
  });
}

void MainWindow::BuildBasicPage() {
  basicPage = NewPage("basicPage");
  MakeControls(basicPage, {
      {Kind::Label, Into(extractDirLabel), "extractDirLabel", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "解压目录:")},
      {Kind::EditableCombo, Into(extractDirEdit), "extractDirEdit", {68, 8, 380, 20}, "",
       {QStringLiteral("%SYSTEMDRIVE%\\"), QStringLiteral("%PROGRAMFILES%\\")},
       QT_TRANSLATE_NOOP("MainWindow", "此处如果不填，程序会解压到一个临时目录，然后执行下面框里的程序")},
      {Kind::Check, Into(showDetailsCheck), "showDetailsCheck", {9, 34, 115, 17}, QT_TRANSLATE_NOOP("MainWindow", "显示详细解压过程"), {}, kSilentHint},
      {Kind::Check, Into(selfDeleteCheck), "selfDeleteCheck", {207, 34, 180, 17}, QT_TRANSLATE_NOOP("MainWindow", "安装后自动删除安装程序本身")},
      {Kind::Label, Into(runProgramsLabel), "runProgramsLabel", {9, 57, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "安装后执行程序(多个程序请用回车分隔):")},
      {Kind::Memo, Into(runProgramsMemo), "runProgramsMemo", {10, 75, 438, 70}},
      {Kind::GroupBox, Into(interfaceGroup), "interfaceGroup", {9, 151, 438, 138}, QT_TRANSLATE_NOOP("MainWindow", "界面")},
  });
  MakeControls(interfaceGroup, {
      {Kind::Label, Into(extractDialogWidthLabel), "extractDialogWidthLabel", {12, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "解压对话框宽度:")},
      {Kind::NumericEdit, Into(extractDialogWidthEdit), "extractDialogWidthEdit", {105, 16, 65, 20}},
      {Kind::Label, Into(pathDialogWidthLabel), "pathDialogWidthLabel", {235, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "路径对话框宽度:")},
      {Kind::NumericEdit, Into(pathDialogWidthEdit), "pathDialogWidthEdit", {328, 16, 65, 20}},
      {Kind::Check, Into(percentUnderBarCheck), "percentUnderBarCheck", {12, 44, 189, 17}, QT_TRANSLATE_NOOP("MainWindow", "进度条下面显示百分比")},
      {Kind::Check, Into(boldPercentCheck), "boldPercentCheck", {235, 44, 178, 17}, QT_TRANSLATE_NOOP("MainWindow", "进度条下面的百分比用粗体字")},
      {Kind::Check, Into(noCaptionPercentCheck), "noCaptionPercentCheck", {12, 67, 189, 17}, QT_TRANSLATE_NOOP("MainWindow", "标题栏不显示解压百分比")},
      {Kind::Check, Into(dialogIconCheck), "dialogIconCheck", {235, 67, 178, 17}, QT_TRANSLATE_NOOP("MainWindow", "解压对话框显示图标")},
      {Kind::Check, Into(visualStylesCheck), "visualStylesCheck", {12, 90, 115, 17}, QT_TRANSLATE_NOOP("MainWindow", "使用XP风格")},
      {Kind::Check, Into(pathDialogCheck), "pathDialogCheck", {235, 90, 150, 17}, QT_TRANSLATE_NOOP("MainWindow", "显示路径选择对话框"), {},
       kSilentHint},
      {Kind::Check, Into(percentRightCheck), "percentRightCheck", {12, 115, 247, 17}, QT_TRANSLATE_NOOP("MainWindow", "标题栏百分比显示在右边(默认显示在左边)")},
  });
  pages->addTab(basicPage, QCoreApplication::translate("MainWindow", "基本设置"));
}

// Eleven rows of a label and an edit.
void MainWindow::BuildTextPage() {
  textsPage = NewPage("textsPage");
  struct Row {
    int top;
    const char* label;
    const char* labelText;
    QLineEdit** edit;
    const char* editName;
  };
  const Row rows[] = {
      {9, "titleLabel", QT_TRANSLATE_NOOP("MainWindow", "提示对话框标题:"), &titleEdit, "titleEdit"},
      {35, "beginPromptLabel", QT_TRANSLATE_NOOP("MainWindow", "开始提示信息:"), &beginPromptEdit, "beginPromptEdit"},
      {61, "extractPathTitleLabel", QT_TRANSLATE_NOOP("MainWindow", "解压路径标题:"), &extractPathTitleEdit, "extractPathTitleEdit"},
      {88, "extractPathTextLabel", QT_TRANSLATE_NOOP("MainWindow", "解压路径提示:"), &extractPathTextEdit, "extractPathTextEdit"},
      {114, "extractTitleLabel", QT_TRANSLATE_NOOP("MainWindow", "解压对话框标题:"), &extractTitleEdit, "extractTitleEdit"},
      {141, "extractDialogTextLabel", QT_TRANSLATE_NOOP("MainWindow", "解压对话框文字:"), &extractDialogTextEdit, "extractDialogTextEdit"},
      {167, "extractDialogCancelTextLabel", QT_TRANSLATE_NOOP("MainWindow", "解压对话框取消:"), &extractDialogCancelTextEdit, "extractDialogCancelTextEdit"},
      {193, "cancelPromptLabel", QT_TRANSLATE_NOOP("MainWindow", "取消提示信息:"), &cancelPromptEdit, "cancelPromptEdit"},
      {220, "errorTitleLabel", QT_TRANSLATE_NOOP("MainWindow", "出错对话框标题:"), &errorTitleEdit, "errorTitleEdit"},
      {246, "finishMessageLabel", QT_TRANSLATE_NOOP("MainWindow", "安装结束提示:"), &finishMessageEdit, "finishMessageEdit"},
      {273, "helpMessageLabel", QT_TRANSLATE_NOOP("MainWindow", "帮助提示信息:"), &helpMessageEdit, "helpMessageEdit"},
  };
  std::vector<Control> page2;
  for (const Row& r : rows) {
    page2.push_back({Kind::Label, {}, r.label, {15, r.top + 4, 0, 0}, r.labelText});
    page2.push_back({Kind::Edit, Into(*r.edit), r.editName, {108, r.top, 336, 20}});
  }
  MakeControls(textsPage, page2);
  pages->addTab(textsPage, QCoreApplication::translate("MainWindow", "文本显示设置"));
}

// The installer's own texts (buttons, path and progress windows, errors):
// all fourteen languages or a list of tags; each user gets the language
// Windows shows them, else English.
void MainWindow::BuildLanguagePage() {
  languagesPage = NewPage("languagesPage");
  MakeControls(languagesPage, {
      {Kind::Label, Into(languagesLabel), "languagesLabel", {15, 13, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "安装程序界面语言:")},
      {Kind::EditableCombo, Into(languagesEdit), "languagesEdit", {130, 9, 314, 20}, "",
       {QStringLiteral("all"), QStringLiteral("en"), QStringLiteral("en,zh-Hans,zh-Hant")},
       QT_TRANSLATE_NOOP("MainWindow", "all：全部 14 种语言（安装程序约大 16 KB）；或用逗号分隔的语言标记：en, zh-Hans, zh-Hant, ja, ko, de, fr, es, "
                                     "pt-BR, ru, it, pl, tr, nl。英语总会包含在内。")},
  });
  pages->addTab(languagesPage, QCoreApplication::translate("MainWindow", "界面语言"));
}

// The icon, the editor and the five shortcut pages.
void MainWindow::BuildOtherPage() {

  otherPage = NewPage("otherPage");
  MakeControls(otherPage, {{Kind::GroupBox, Into(iconGroup), "iconGroup", {10, 3, 437, 62}, QT_TRANSLATE_NOOP("MainWindow", "自定义图标")}});
  MakeControls(iconGroup, {
      {Kind::Label, Into(iconLabel), "iconLabel", {11, 17, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "选择 Icon 图标文件:")},
      {Kind::ButtonEdit, Into(iconEdit), "iconEdit", {130, 13, 295, 20}},
      {Kind::Label, Into(editorLabel), "editorLabel", {11, 40, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "用自己的 ResHacker:")},
      {Kind::ButtonEdit, Into(editorEdit), "editorEdit", {130, 37, 295, 20}},
  });
  // Left empty, the carried editor is used: show where it is (or will be) unpacked.
  try {
    editorEdit->setPlaceholderText(QString::fromStdString(AnsiCodePage().ToUtf8(tarvelo::DefaultEditorPath())));
  } catch (const std::exception&) {
  }
  MakeControls(otherPage, {{Kind::PageControl, Into(shortcutPages), "shortcutPages", {10, 71, 440, 222}}});

  // The five shortcut pages: the same controls, named with the slot's number.
  const Control labels[7] = {{Kind::Label, {}, "shortcutFolderLabel", {11, 28, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "目标目录:")},  {Kind::Label, {}, "shortcutTargetLabel", {11, 54, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "原文件:")},
                             {Kind::Label, {}, "shortcutArgumentsLabel", {11, 83, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "命令行参数:")}, {Kind::Label, {}, "shortcutSubfolderLabel", {250, 28, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "子目录:")},
                             {Kind::Label, {}, "shortcutDescriptionLabel", {11, 109, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "描述:")},      {Kind::Label, {}, "shortcutNameLabel", {11, 136, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "名称:")},
                             {Kind::Label, {}, "shortcutWorkingDirLabel", {11, 164, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "工作目录:")}};
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    const QString n = QString::number(i + 1);
    ShortcutControls& s = shortcuts[i];
    s.page = new QWidget;
    s.page->setObjectName(QStringLiteral("shortcutPage") + n);
    s.group = Place(new GroupBox(s.page), QStringLiteral("shortcutGroup") + n, 14, 5, 407, 192);
    for (const Control& label : labels) Make(s.group, label, QString::fromLatin1(label.name) + n);
    MakeControls(s.group, {
        {Kind::DropDown, Into(s.folder), "shortcutFolder", {70, 24, 93, 20}, "",
         {QCoreApplication::translate("MainWindow", "桌面"), QCoreApplication::translate("MainWindow", "开始菜单"), QCoreApplication::translate("MainWindow", "开始程序菜单"), QCoreApplication::translate("MainWindow", "开始菜单启动项")}},
        {Kind::Check, Into(s.allUsers), "shortcutAllUsers", {173, 26, 70, 17}, QT_TRANSLATE_NOOP("MainWindow", "所有用户")},
        {Kind::EditableCombo, Into(s.target), "shortcutTarget", {80, 50, 313, 20}, "",
         {QStringLiteral("%T\\")}, kPercentTHint},
        {Kind::Edit, Into(s.arguments), "shortcutArguments", {80, 79, 313, 20}},
        {Kind::Edit, Into(s.subfolder), "shortcutSubfolder", {297, 24, 96, 20}},
        {Kind::Edit, Into(s.description), "shortcutDescription", {80, 105, 313, 20}},
        {Kind::Edit, Into(s.name), "shortcutName", {80, 132, 313, 20}},
        {Kind::Edit, Into(s.workingDir), "shortcutWorkingDir", {80, 159, 313, 20}, "", {}, kPercentTHint},
    }, n);
    shortcutPages->addTab(s.page, QCoreApplication::translate("MainWindow", "快捷方式") + n);
  }
  pages->addTab(otherPage, QCoreApplication::translate("MainWindow", "其它设置"));
}

// The project page: a new page after the existing ones, so that they stay as they are.
void MainWindow::BuildProjectPage() {
  projectPage = NewPage("projectPage");
  MakeControls(projectPage, {
      {Kind::Label, Into(projectFileLabel), "projectFileLabel", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "项目文件:")},
      {Kind::Edit, Into(projectFileEdit), "projectFileEdit", {110, 8, 338, 20}},
      {Kind::Label, Into(recentProjectsLabel), "recentProjectsLabel", {9, 68, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "最近的项目:")},
      {Kind::GroupBox, Into(versionGroup), "versionGroup", {9, 128, 438, 162}, QT_TRANSLATE_NOOP("MainWindow", "版本信息")},
  });
  projectFileEdit->setReadOnly(true);
  const std::pair<QPushButton**, const char*> buttons[] = {
      {&openProjectButton, QT_TRANSLATE_NOOP("MainWindow", "打开项目...")},
      {&saveProjectButton, QT_TRANSLATE_NOOP("MainWindow", "保存项目")},
      {&saveProjectAsButton, QT_TRANSLATE_NOOP("MainWindow", "另存为...")},
      {&chooseFolderButton, QT_TRANSLATE_NOOP("MainWindow", "打包文件夹...")}};
  const char* const names[] = {"openProjectButton", "saveProjectButton", "saveProjectAsButton", "chooseFolderButton"};
  for (int i = 0; i < 4; ++i)
    *buttons[i].first = Place(new QPushButton(QCoreApplication::translate("MainWindow", buttons[i].second), projectPage),
                              QString::fromLatin1(names[i]), 110 + i * 85, 34, 82, 25);
  chooseFolderButton->setToolTip(QCoreApplication::translate("MainWindow", "选择一个文件夹代替 7z 压缩文件，创建时打包"));
  recentProjectsList = Place(new QListWidget(projectPage), QStringLiteral("recentProjectsList"), 110, 66, 338, 56);
  // The CLI's version fields, in its order.
  static const char* const kVersionLabels[] = {
      QT_TRANSLATE_NOOP("MainWindow", "产品名称:"), QT_TRANSLATE_NOOP("MainWindow", "产品版本:"),
      QT_TRANSLATE_NOOP("MainWindow", "文件版本:"), QT_TRANSLATE_NOOP("MainWindow", "公司名称:"),
      QT_TRANSLATE_NOOP("MainWindow", "文件说明:"), QT_TRANSLATE_NOOP("MainWindow", "版权:"),
      QT_TRANSLATE_NOOP("MainWindow", "原始文件名:")};
  static_assert(std::size(kVersionLabels) == std::size(tarvelo::pipeline::kVersionFields));
  for (std::size_t i = 0; i < versionEdits.size(); ++i) {
    const int y = 18 + static_cast<int>(i) * 20;
    const QString field = QString::fromLatin1(tarvelo::pipeline::kVersionFields[i].name);
    MakeLabel(versionGroup, QStringLiteral("version") + field + QStringLiteral("Label"), 12, y + 2, QCoreApplication::translate("MainWindow", kVersionLabels[i]));
    versionEdits[i] = MakeEdit(versionGroup, QStringLiteral("version") + field, 120, y, 305, 19);
  }
  pages->addTab(projectPage, QCoreApplication::translate("MainWindow", "项目"));

  signingPage = NewPage("signingPage");
  MakeControls(signingPage, {
      {Kind::Label, nullptr, "certificateLabel", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "证书 (PKCS#12):")},
      {Kind::ButtonEdit, Into(certificateEdit), "certificateEdit", {120, 8, 328, 20}},
      {Kind::Label, nullptr, "passwordFileLabel", {9, 38, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "密码文件:")},
      {Kind::ButtonEdit, Into(passwordFileEdit), "passwordFileEdit", {120, 34, 328, 20}, "", {},
       QT_TRANSLATE_NOOP("MainWindow", "存放证书密码的文件；密码本身不会写入项目")},
      {Kind::Label, nullptr, "timestampUrlsLabel", {9, 62, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "时间戳服务器(每行一个):")},
      {Kind::Memo, Into(timestampUrlsMemo), "timestampUrlsMemo", {10, 80, 438, 60}},
  });
  pages->addTab(signingPage, QCoreApplication::translate("MainWindow", "签名"));

  // The run's bar and its cancel button over the status line's right part:
  // seen from every page, and no control of the window moves.
  runProgress = Place(new QProgressBar(this), QStringLiteral("runProgress"), 220, 446, 180, 17);
  runProgress->setTextVisible(false);
  runProgress->hide();
  cancelRunButton = Place(new QPushButton(QCoreApplication::translate("MainWindow", "取消"), this), QStringLiteral("cancelRunButton"),
                       404, 445, 75, 19);
  cancelRunButton->hide();
}

void MainWindow::BuildTabChain() {
  // Reading order: top to bottom, left to right within a row, a group's own
  // fields before the controls below it; a page control's tabs before its
  // page; then the buttons left to right.
  QList<QWidget*> chain = {archiveEdit, installerEdit, pages->tabBar(),
                           // 基本设置
                           extractDirEdit, showDetailsCheck, selfDeleteCheck, runProgramsMemo,
                           extractDialogWidthEdit, pathDialogWidthEdit, percentUnderBarCheck, boldPercentCheck, noCaptionPercentCheck,
                           dialogIconCheck, visualStylesCheck, pathDialogCheck, percentRightCheck,
                           // 文本显示设置
                           titleEdit, beginPromptEdit, extractPathTitleEdit, extractPathTextEdit, extractTitleEdit,
                           extractDialogTextEdit, extractDialogCancelTextEdit, cancelPromptEdit, errorTitleEdit,
                           finishMessageEdit, helpMessageEdit,
                           // 其它设置
                           iconEdit, editorEdit, shortcutPages->tabBar()};
  for (const ShortcutControls& s : shortcuts)
    chain << s.folder << s.allUsers << s.subfolder << s.target << s.arguments
          << s.description << s.name << s.workingDir;
  // 项目
  chain << projectFileEdit << openProjectButton << saveProjectButton << saveProjectAsButton << chooseFolderButton
        << recentProjectsList;
  for (QLineEdit* e : versionEdits) chain << e;
  // 签名
  chain << certificateEdit << passwordFileEdit << timestampUrlsMemo;
  // 界面语言
  chain << languagesEdit;
  chain << silentButton << aboutButton << createButton << cancelRunButton;
  for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  tabChain_ = chain;
}

void MainWindow::BuildDialogs() {
  archiveDialog = MakeFileDialog(this, "archiveDialog", Filter(QCoreApplication::translate("MainWindow", "7z 文件"), QStringLiteral("*.7z")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
  installerDialog = MakeFileDialog(this, "installerDialog", Filter(QCoreApplication::translate("MainWindow", "7z SFX 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptSave, QFileDialog::AnyFile, QDir::home().filePath(QStringLiteral("Test")));
  iconDialog = MakeFileDialog(this, "iconDialog", Filter(QCoreApplication::translate("MainWindow", "图标文件 "), QStringLiteral("*.ico")),
                               QFileDialog::AcceptOpen, QFileDialog::AnyFile, {});
  editorDialog = MakeFileDialog(this, "editorDialog", Filter(QCoreApplication::translate("MainWindow", "EXE 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
}

void MainWindow::ConnectHandlers() {
  // Drops: only the three path fields take files; no control takes text.
  RefuseDrops(this);
  setAcceptDrops(false);
  // Each handler catches its own exceptions: none may cross Qt's event delivery.
  new FileDropTarget(archiveEdit, [this](const QStringList& p) { RunHandler([&] { DropArchive(p); }); });
  new FileDropTarget(iconEdit, [this](const QStringList& p) { RunHandler([&] { DropIcon(p); }); });
  new FileDropTarget(editorEdit, [this](const QStringList& p) { RunHandler([&] { DropEditor(p); }); });

  connect(archiveEdit, &ButtonEdit::buttonClicked, this, Handler([this] { ChooseArchive(); }));
  connect(installerEdit, &ButtonEdit::buttonClicked, this, Handler([this] { ChooseInstaller(); }));
  connect(iconEdit, &ButtonEdit::buttonClicked, this, Handler([this] { ChooseIcon(); }));
  connect(editorEdit, &ButtonEdit::buttonClicked, this, Handler([this] { ChooseEditor(); }));
  connect(createButton, &QPushButton::clicked, this, Handler([this] { Create(); }));
  connect(aboutButton, &QPushButton::clicked, this, Handler([this] { ShowAbout(); }));
  connect(silentButton, &QPushButton::clicked, this, Handler([this] { SetSilentInstallation(); }));

  // The project: its page, its shortcuts, a project file dropped on its page.
  connect(cancelRunButton, &QPushButton::clicked, this, [this] {
    cancelRequested_ = true;
    statusLine->setText(QCoreApplication::translate("MainWindow", "正在取消..."));
  });
  connect(openProjectButton, &QPushButton::clicked, this, Handler([this] { ChooseAndOpenProject(); }));
  connect(saveProjectButton, &QPushButton::clicked, this, Handler([this] { SaveProjectAsking(false); }));
  connect(saveProjectAsButton, &QPushButton::clicked, this, Handler([this] { SaveProjectAsking(true); }));
  connect(chooseFolderButton, &QPushButton::clicked, this, Handler([this] { ChooseFolder(); }));
  for (ButtonEdit* edit : {certificateEdit, passwordFileEdit})
    connect(edit, &ButtonEdit::buttonClicked, this, Handler([this, edit] {
      std::unique_ptr<QFileDialog> dialog(
          MakeFileDialog(this, "SignFileDialog", QString(), QFileDialog::AcceptOpen, QFileDialog::ExistingFile, edit->text()));
      const QString path = RunFileDialog(dialog.get());
      if (!path.isEmpty()) edit->setText(path);
    }));
  connect(timestampUrlsMemo, &QPlainTextEdit::textChanged, this, [this] { UpdateTitle(); });
  connect(recentProjectsList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    RunHandler([&] { OpenProject(item->data(Qt::UserRole).toString()); });
  });
  const std::pair<QKeySequence, std::function<void()>> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ChooseAndOpenProject(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveProjectAsking(false); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveProjectAsking(true); }}};
  for (const auto& [key, run] : keys) connect(new QShortcut(key, this), &QShortcut::activated, this, Handler(run));
  new FileDropTarget(projectPage, [this](const QStringList& p) { RunHandler([&] { OpenProject(p.value(0)); }); });
  // Any change of a value marks the title.
  const auto changed = [this] { UpdateTitle(); };
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e != projectFileEdit) connect(e, &QLineEdit::textChanged, this, changed);
  for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::toggled, this, changed);
  for (QComboBox* c : findChildren<QComboBox*>()) {
    connect(c, &QComboBox::currentIndexChanged, this, changed);
    connect(c, &QComboBox::editTextChanged, this, changed);
  }
  connect(runProgramsMemo, &QPlainTextEdit::textChanged, this, changed);
  ShowRecent();
}

void MainWindow::TurnToFirstPages() {
  pages->setCurrentIndex(0);
  shortcutPages->setCurrentIndex(0);
}

// ---- reading the controls

std::array<std::pair<QCheckBox*, std::uint32_t>, 7> MainWindow::FlagBoxes() const {
  return {{{percentRightCheck, sfxcore::kGuiFlagPercentRight},
           {noCaptionPercentCheck, sfxcore::kGuiFlagNoCaptionPercent},
           {percentUnderBarCheck, sfxcore::kGuiFlagPercentUnderBar},
           {visualStylesCheck, sfxcore::kGuiFlagVisualStyles},
           {boldPercentCheck, sfxcore::kGuiFlagBoldPercent},
           {dialogIconCheck, sfxcore::kGuiFlagOwnIcon},
           {pathDialogCheck, sfxcore::kGuiFlagPathDialog}}};
}

tarvelo::InstallerSettings MainWindow::ReadSettings() const {
  tarvelo::InstallerSettings s;
  s.ArchiveFile = AnsiPath(archiveEdit->text());
  s.SfxFile = AnsiPath(installerEdit->text());
  s.ExtractDir = AnsiText(extractDirEdit->currentText());
  s.Display = showDetailsCheck->isChecked();
  s.SelfDelete = selfDeleteCheck->isChecked();
  for (const QString& line : runProgramsMemo->lines()) s.RunPrograms.push_back(AnsiText(line));
  s.ExtractDlgWidth = extractDialogWidthEdit->intValue();
  s.PathDlgWidth = pathDialogWidthEdit->intValue();
  s.Title = AnsiText(titleEdit->text());
  s.BeginPrompt = AnsiText(beginPromptEdit->text());
  s.ExtractPathText = AnsiText(extractPathTextEdit->text());
  s.ExtractPathTitle = AnsiText(extractPathTitleEdit->text());
  s.ExtractTitle = AnsiText(extractTitleEdit->text());
  s.ExtractDialogText = AnsiText(extractDialogTextEdit->text());
  s.ExtractDialogCancelText = AnsiText(extractDialogCancelTextEdit->text());
  s.CancelPrompt = AnsiText(cancelPromptEdit->text());
  s.ErrorTitle = AnsiText(errorTitleEdit->text());
  s.FinishMessage = AnsiText(finishMessageEdit->text());
  s.HelpMessage = AnsiText(helpMessageEdit->text());
  s.GuiFlags = 0;
  for (const auto& [box, bit] : FlagBoxes())
    if (box->isChecked()) s.GuiFlags += static_cast<std::int32_t>(bit);
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    const ShortcutControls& p = shortcuts[i];
    tarvelo::ShortcutSlot& slot = s.Shortcuts[i];
    slot.DestDirType = p.folder->currentIndex();
    slot.DestDirIsAllUser = p.allUsers->isChecked();
    slot.SrcFile = AnsiText(p.target->currentText());
    slot.CmdLine = AnsiText(p.arguments->text());
    slot.DestSubDir = AnsiText(p.subfolder->text());
    slot.Desc = AnsiText(p.description->text());
    slot.Name = AnsiText(p.name->text());
    slot.WorkDir = AnsiText(p.workingDir->text());
  }
  s.IconFileName = AnsiPath(iconEdit->text());
  s.ResHackerExeFile = AnsiPath(editorEdit->text());
  s.Languages = languagesEdit->currentText().trimmed().toStdString();
  return s;
}

// ---- the create command

namespace {

QString FromPage(const std::string& text, const tarvelo::CodePage& page) {
  try {
    return QString::fromStdString(page.ToUtf8(text));
  } catch (const std::exception&) {
    return QString::fromLatin1(text);
  }
}

QString FromAnsi(const std::string& text) { return FromPage(text, AnsiCodePage()); }

// The builder's sentences in the window's language.
tarvelo::Language SentenceLanguage() {
  return WindowLanguageOfEnvironment() == WindowLanguage::English ? tarvelo::Language::English
                                                                  : tarvelo::Language::Chinese;
}

// Why a project file could not be read or written, in the window's words.
QString FileProblemText(const tarvelo::platform::FileProblem& problem) {
  using Kind = tarvelo::platform::FileProblem::Kind;
  if (problem.kind == Kind::NotRegular) return QCoreApplication::translate("MainWindow", "不是文件");
  if (problem.kind == Kind::TooLarge) return QCoreApplication::translate("MainWindow", "文件太大");
  return QString::fromStdString(tarvelo::SystemWords(SentenceLanguage(), problem.err));
}

// The window's words for what the builder reports; the count in thousands of bytes.
QString StatusText(const tarvelo::BuildStatus& status) {
  switch (status.event) {
    case tarvelo::BuildEvent::AssemblyStarted:
      return QCoreApplication::translate("MainWindow", "开始转换");
    case tarvelo::BuildEvent::ArchiveCopied:
      return QCoreApplication::translate("MainWindow", "已转换") + QString::number(status.copiedBytes / 1000) +
             QStringLiteral("K");
    case tarvelo::BuildEvent::IconStarted:
      return QCoreApplication::translate("MainWindow", "开始修改图标");
    case tarvelo::BuildEvent::IconEnded:
      return QCoreApplication::translate("MainWindow", "结束生成");
  }
  return {};
}

}  // namespace

QString MainWindow::ProblemText(const tarvelo::pipeline::Problems& problems) {
  const auto& list = problems.List();
  QString text;
  if (list.size() == 1) {
    text = QString::fromStdString(list.front().message);
  } else {
    text = QCoreApplication::translate("MainWindow", "发现 %1 个问题：").arg(list.size());
    int n = 0;
    for (const tarvelo::pipeline::Problem& p : list)
      text += QStringLiteral("\n\n%1. %2").arg(++n).arg(QString::fromStdString(p.message));
  }
  return text.trimmed() + QCoreApplication::translate("MainWindow", "\n\n未写入任何文件。");
}

QWidget* MainWindow::FieldOf(const tarvelo::pipeline::Problem& problem) const {
  using F = tarvelo::pipeline::Field;
  switch (problem.field) {
    case F::Archive:
    case F::Folder:
      return archiveEdit;
    case F::Output:
      return installerEdit;
    case F::Icon:
      return iconEdit;
    case F::Editor:
      return editorEdit;
    case F::Version:
      return versionEdits[1];
    case F::Certificate:
      return certificateEdit;
    case F::PasswordFile:
      return passwordFileEdit;
    case F::Settings: {
      const QString name = QString::fromStdString(problem.setting);
      // A shortcut's field: "Shortcuts[n].Name", slot n's control.
      static const QRegularExpression kSlotField(QStringLiteral("^Shortcuts\\[(\\d+)\\]\\.(\\w+)$"));
      if (const QRegularExpressionMatch m = kSlotField.match(name); m.hasMatch()) {
        const std::size_t slot = m.captured(1).toUInt();
        if (slot >= shortcuts.size()) return nullptr;
        const ShortcutControls& p = shortcuts[slot];
        const std::pair<const char*, QWidget*> controls[] = {
            {"DestDirType", p.folder},  {"DestDirIsAllUser", p.allUsers}, {"SrcFile", p.target},
            {"CmdLine", p.arguments},   {"DestSubDir", p.subfolder},      {"Desc", p.description},
            {"Name", p.name},           {"WorkDir", p.workingDir}};
        for (const auto& [field, control] : controls)
          if (m.captured(2) == QLatin1String(field)) return control;
        return nullptr;
      }
      // Any other field with a control of its own.
      const std::pair<const char*, QWidget*> controls[] = {
          {"SfxFile", installerEdit},
          {"ExtractDir", extractDirEdit},
          {"Display", showDetailsCheck},
          {"SelfDelete", selfDeleteCheck},
          {"ExtractDlgWidth", extractDialogWidthEdit},
          {"PathDlgWidth", pathDialogWidthEdit},
          {"Title", titleEdit},
          {"BeginPrompt", beginPromptEdit},
          {"ExtractPathTitle", extractPathTitleEdit},
          {"ExtractPathText", extractPathTextEdit},
          {"ExtractTitle", extractTitleEdit},
          {"ExtractDialogText", extractDialogTextEdit},
          {"ExtractDialogCancelText", extractDialogCancelTextEdit},
          {"CancelPrompt", cancelPromptEdit},
          {"ErrorTitle", errorTitleEdit},
          {"FinishMessage", finishMessageEdit},
          {"HelpMessage", helpMessageEdit},
          {"IconFileName", iconEdit},
          {"ResHackerExeFile", editorEdit}};
      for (const auto& [field, control] : controls)
        if (name == QLatin1String(field)) return control;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

void MainWindow::FocusField(QWidget* field) {
  // A control on a page that is not shown: its page first.
  for (QWidget* w = field; w && w != this; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  field->setFocus(Qt::OtherFocusReason);
}

tarvelo::pipeline::BuildRequest MainWindow::ReadRequest() const {
  tarvelo::pipeline::BuildRequest request;
  request.settings = ReadSettings();
  // The problems are told in the window's language.
  request.language = SentenceLanguage();
  request.pathPage = AnsiCodePage();
  // A folder in the archive field is packed as --from-dir packs it.
  if (QFileInfo(archiveEdit->text()).isDir()) {
    request.pipeline.FromDir = request.settings.ArchiveFile;
    request.settings.ArchiveFile.clear();
  }
  request.pipeline.Level = projectLevel_;
  for (std::size_t i = 0; i < versionEdits.size(); ++i)
    request.pipeline.Version.*tarvelo::pipeline::kVersionFields[i].member = versionEdits[i]->text().toStdString();
  // Signing as tarvelo-cli's settings file gives it: with a certificate only.
  request.pipeline.SignPkcs12 = AnsiPath(certificateEdit->text());
  request.pipeline.SignPasswordFile = AnsiPath(passwordFileEdit->text());
  for (const QString& url : timestampUrlsMemo->lines())
    if (!url.trimmed().isEmpty()) request.pipeline.TimestampUrls.push_back(url.trimmed().toStdString());
  if (!request.pipeline.SignPkcs12.empty()) {
    tarvelo::pipeline::SignRequest sign;
    sign.pkcs12 = request.pipeline.SignPkcs12;
    sign.passwordFile = request.pipeline.SignPasswordFile;
    sign.timestampUrls = request.pipeline.TimestampUrls;
    sign.description = request.pipeline.Version.ProductName;
    request.sign = sign;
  }
  // SOURCE_DATE_EPOCH as tarvelo-cli takes it, so that both faces make the same bytes.
  if (request.Packs() || request.pipeline.Version.Any() || request.sign) {
    if (qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH")) {
      const QString epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH");
      static const QRegularExpression kSeconds(QStringLiteral("^[0-9]{1,12}$"));
      if (kSeconds.match(epoch).hasMatch())
        request.epoch = epoch.toLongLong();
      else
        request.found.Add(tarvelo::pipeline::kExitUsage, tarvelo::pipeline::Field::Settings,
                          QCoreApplication::translate("MainWindow", "SOURCE_DATE_EPOCH 必须是整数秒，现在是“%1”").arg(epoch).toStdString());
    }
  }
  return request;
}

// ---- the project file

std::string MainWindow::ProjectText() const {
  const tarvelo::pipeline::BuildRequest request = ReadRequest();
  tarvelo::ui::Project p{request.settings, request.pipeline, unknownKeys_};
  return tarvelo::ui::WriteProject(p, AnsiCodePage(), AnsiCodePage());
}

void MainWindow::ShowSettings(const tarvelo::InstallerSettings& s, const tarvelo::CodePage& page) {
  const auto shown = [&page](const std::string& text) { return FromPage(text, page); };
  archiveEdit->setText(shown(s.ArchiveFile));
  installerEdit->setText(shown(s.SfxFile));
  extractDirEdit->setEditText(shown(s.ExtractDir));
  showDetailsCheck->setChecked(s.Display);
  selfDeleteCheck->setChecked(s.SelfDelete);
  QStringList lines;
  for (const std::string& line : s.RunPrograms) lines << shown(line);
  runProgramsMemo->setPlainText(lines.join(QLatin1Char('\n')));
  languagesEdit->setEditText(QString::fromStdString(s.Languages));
  extractDialogWidthEdit->setIntValue(s.ExtractDlgWidth);
  pathDialogWidthEdit->setIntValue(s.PathDlgWidth);
  const std::pair<QLineEdit*, const std::string*> texts[] = {
      {titleEdit, &s.Title},
      {beginPromptEdit, &s.BeginPrompt},
      {extractPathTextEdit, &s.ExtractPathText},
      {extractPathTitleEdit, &s.ExtractPathTitle},
      {extractTitleEdit, &s.ExtractTitle},
      {extractDialogTextEdit, &s.ExtractDialogText},
      {extractDialogCancelTextEdit, &s.ExtractDialogCancelText},
      {cancelPromptEdit, &s.CancelPrompt},
      {errorTitleEdit, &s.ErrorTitle},
      {finishMessageEdit, &s.FinishMessage},
      {helpMessageEdit, &s.HelpMessage},
      {iconEdit, &s.IconFileName},
      {editorEdit, &s.ResHackerExeFile}};
  for (const auto& [edit, text] : texts) {
    edit->setText(shown(*text));
    edit->setCursorPosition(0);
  }
  for (const auto& [box, bit] : FlagBoxes()) box->setChecked((static_cast<std::uint32_t>(s.GuiFlags) & bit) != 0);
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    const ShortcutControls& p = shortcuts[i];
    const tarvelo::ShortcutSlot& slot = s.Shortcuts[i];
    p.folder->setCurrentIndex(slot.DestDirType);
    p.allUsers->setChecked(slot.DestDirIsAllUser);
    p.target->setEditText(shown(slot.SrcFile));
    const std::pair<QLineEdit*, const std::string*> slotTexts[] = {{p.arguments, &slot.CmdLine},
                                                                   {p.subfolder, &slot.DestSubDir},
                                                                   {p.description, &slot.Desc},
                                                                   {p.name, &slot.Name},
                                                                   {p.workingDir, &slot.WorkDir}};
    for (const auto& [edit, text] : slotTexts) edit->setText(shown(*text));
  }
}

bool MainWindow::OpenProject(const QString& path) {
  // A project is a small file: a device or a huge file is no project.
  constexpr std::size_t kMaxProjectBytes = 4 << 20;
  QString why;
  std::string bytes;
  try {
    bytes = tarvelo::platform::ReadWholeFile(path.toStdString(), kMaxProjectBytes);
  } catch (const tarvelo::platform::FileError& e) {
    why = FileProblemText(e.problem());
  }
  tarvelo::ui::Project p;
  if (why.isEmpty()) {
    try {
      p = tarvelo::ui::ReadProject(bytes, AnsiCodePage(), AnsiCodePage());
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    }
  }
  if (!why.isEmpty()) {
    QMessageBox box(QMessageBox::Critical, windowTitle(),
                    QCoreApplication::translate("MainWindow", "无法打开项目 %1：\n%2").arg(path, why), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ProjectBox"));
    box.exec();
    return false;
  }
  ShowSettings(p.settings, AnsiCodePage());
  // A project without languages carries all of them: said in the field.
  if (p.settings.Languages.empty()) languagesEdit->setEditText(QStringLiteral("all"));
  if (!p.pipeline.FromDir.empty()) archiveEdit->setText(FromAnsi(p.pipeline.FromDir));
  for (std::size_t i = 0; i < versionEdits.size(); ++i)
    versionEdits[i]->setText(QString::fromStdString(p.pipeline.Version.*tarvelo::pipeline::kVersionFields[i].member));
  certificateEdit->setText(FromAnsi(p.pipeline.SignPkcs12));
  passwordFileEdit->setText(FromAnsi(p.pipeline.SignPasswordFile));
  QStringList urls;
  for (const std::string& url : p.pipeline.TimestampUrls) urls << QString::fromStdString(url);
  timestampUrlsMemo->setPlainText(urls.join(QLatin1Char('\n')));
  projectLevel_ = p.pipeline.Level;
  unknownKeys_ = p.unknownKeys;
  projectPath_ = QFileInfo(path).absoluteFilePath();
  savedText_ = ProjectText();
  Remember(projectPath_);
  UpdateTitle();
  return true;
}

bool MainWindow::SaveProject(const QString& path) {
  QString why;
  std::string text;
  try {
    text = ProjectText();
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  // Written beside and renamed: a failed save leaves the previous file.
  if (why.isEmpty()) {
    try {
      tarvelo::platform::SaveWholeFile(path.toStdString(), text);
    } catch (const tarvelo::platform::FileError& e) {
      why = FileProblemText(e.problem());
    }
  }
  if (!why.isEmpty()) {
    QMessageBox box(QMessageBox::Critical, windowTitle(),
                    QCoreApplication::translate("MainWindow", "无法保存项目 %1：\n%2").arg(path, why), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ProjectBox"));
    box.exec();
    return false;
  }
  projectPath_ = QFileInfo(path).absoluteFilePath();
  savedText_ = text;
  Remember(projectPath_);
  UpdateTitle();
  return true;
}

namespace {

QFileDialog* ProjectDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
  auto* d = MakeFileDialog(parent, "ProjectDialog",
                           Filter(QCoreApplication::translate("MainWindow", "项目文件"), QStringLiteral("*.json")), mode,
                           mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile, {});
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  return d;
}

}  // namespace

void MainWindow::ChooseAndOpenProject() {
  std::unique_ptr<QFileDialog> dialog(ProjectDialog(this, QFileDialog::AcceptOpen));
  if (!projectPath_.isEmpty()) dialog->setProperty(kRememberedName, projectPath_);
  const QString path = RunFileDialog(dialog.get());
  if (!path.isEmpty()) OpenProject(path);
}

void MainWindow::ChooseFolder() {
  std::unique_ptr<QFileDialog> dialog(
      MakeFileDialog(this, "FolderDialog", QString(), QFileDialog::AcceptOpen, QFileDialog::Directory, {}));
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (QFileInfo(archiveEdit->text()).isDir()) dialog->setProperty(kRememberedName, archiveEdit->text());
  const QString path = RunFileDialog(dialog.get());
  if (path.isEmpty()) return;
  archiveEdit->setText(path);
  installerEdit->setText(ProposeSfxFile(path));
}

bool MainWindow::SaveProjectAsking(bool choose) {
  QString path = projectPath_;
  if (choose || path.isEmpty()) {
    std::unique_ptr<QFileDialog> dialog(ProjectDialog(this, QFileDialog::AcceptSave));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!projectPath_.isEmpty()) dialog->setProperty(kRememberedName, projectPath_);
    path = RunFileDialog(dialog.get());
    if (path.isEmpty()) return false;
  }
  return SaveProject(path);
}

void MainWindow::UpdateTitle() {
  projectFileEdit->setText(projectPath_);
  if (projectPath_.isEmpty()) {
    setWindowTitle(QStringLiteral("Tarvelo"));
    return;
  }
  // "[*]" is where Qt shows the unsaved mark.
  setWindowTitle(QFileInfo(projectPath_).fileName() + QStringLiteral("[*] - Tarvelo"));
  bool changed = true;
  try {
    changed = ProjectText() != savedText_;
  } catch (const std::exception&) {
  }
  setWindowModified(changed);
}

namespace {
const char* const kRecentKey = "recentProjects";
constexpr qsizetype kRecentCount = 6;
// In the user's config folder (XDG_CONFIG_HOME/tarvelo/tarvelo.conf).
#define TARVELO_USER_SETTINGS(name) QSettings name(QStringLiteral("tarvelo"), QStringLiteral("tarvelo"))
}  // namespace

QStringList MainWindow::RecentProjects() {
  TARVELO_USER_SETTINGS(settings);
  return settings.value(QLatin1String(kRecentKey)).toStringList();
}

void MainWindow::Remember(const QString& path) {
  QStringList recent = RecentProjects();
  recent.removeAll(path);
  recent.prepend(path);
  TARVELO_USER_SETTINGS(settings);
  settings.setValue(QLatin1String(kRecentKey), recent.mid(0, kRecentCount));
  ShowRecent();
}

void MainWindow::ShowRecent() {
  recentProjectsList->clear();
  for (const QString& path : RecentProjects()) {
    auto* item = new QListWidgetItem(QFileInfo(path).fileName() + QStringLiteral("  ") + QFileInfo(path).path(),
                                     recentProjectsList);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
  }
}

void MainWindow::Fail(const QString& text) {
  statusLine->setText(QCoreApplication::translate("MainWindow", "创建失败"));
  QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
}

bool MainWindow::CreateInstaller() {
  tarvelo::pipeline::BuildRequest request;
  try {
    request = ReadRequest();
  } catch (const std::exception& e) {
    Fail(QCoreApplication::translate("MainWindow", "路径中有系统代码页无法表示的字符：\n%1\n\n未写入任何文件。").arg(QString::fromUtf8(e.what())));
    return false;
  }
  // Every problem the request shows is told at once, before a file is opened for writing.
  tarvelo::pipeline::PreflightResult checked = tarvelo::pipeline::Preflight(request);
  if (!checked.problems.Empty()) {
    Fail(ProblemText(checked.problems));
    focusAfterRequest_ = FieldOf(checked.problems.List().front());
    return false;
  }
  const QString output = FromAnsi(request.settings.SfxFile);
  if (!MayReplace(output)) {
    statusLine->setText(QCoreApplication::translate("MainWindow", "未替换原有的文件"));
    return false;
  }
  const QString keep = QFileInfo::exists(output) ? QCoreApplication::translate("MainWindow", "原有的文件保持不变。")
                                             : QCoreApplication::translate("MainWindow", "未写入任何文件。");
  // The bar goes across the steps this request takes, each an equal share.
  using tarvelo::pipeline::Stage;
  std::vector<Stage> steps;
  if (request.Packs()) steps.push_back(Stage::Packing);
  steps.push_back(Stage::Writing);
  if (!request.settings.IconFileName.empty()) steps.push_back(Stage::PuttingIcon);
  if (request.pipeline.Version.Any()) steps.push_back(Stage::PuttingVersion);
  if (request.sign) steps.push_back(Stage::Signing);
  runProgress->setRange(0, static_cast<int>(steps.size()) * 100);
  runProgress->setValue(0);
  int stepAt = 0;
  tarvelo::pipeline::PipelineView view;
  view.step = [&](Stage stage, const std::string&) {
    const auto at = std::find(steps.begin(), steps.end(), stage);
    stepAt = static_cast<int>(at - steps.begin()) * 100;
    runProgress->setValue(stepAt);
  };
  // Qt has no call that handles exactly one event; this one handles what is
  // pending and never blocks.
  view.pump = [] { QCoreApplication::processEvents(); };
  view.percent = [&](int percent) {
    runProgress->setValue(stepAt + std::clamp(percent, 0, 100));
    // Packing reports only its percent: the window answers then too.
    QCoreApplication::processEvents();
  };
  view.stepDone = [&] { runProgress->setValue(std::min(stepAt + 100, runProgress->maximum())); };
  view.status = [this](const tarvelo::BuildStatus& status) { statusLine->setText(StatusText(status)); };
  view.cancelled = [this] { return cancelRequested_; };
  runProgress->show();
  cancelRunButton->show();
  cancelRunButton->setEnabled(true);
  struct HideAfterRun {
    MainWindow* w;
    ~HideAfterRun() {
      w->runProgress->hide();
      w->cancelRunButton->hide();
    }
  } hide{this};
  try {
    tarvelo::pipeline::RunPipeline(request, checked, view);
  } catch (const tarvelo::pipeline::Cancelled&) {
    statusLine->setText(QCoreApplication::translate("MainWindow", "已取消") + QStringLiteral(" ") + keep);
    return false;
  } catch (const std::exception& e) {
    Fail(QStringLiteral("%1\n\n%2").arg(QString::fromStdString(e.what()), keep));
    return false;
  }
  statusLine->setText(QCoreApplication::translate("MainWindow", "结束生成"));
  Windows().finish->SetSfxFileName(FromAnsi(request.settings.SfxFile));
  // A window closed during the copy: the dialog closes again at once.
  if (!closeAfterRequest_) Windows().finish->exec();
  return true;
}

bool MainWindow::MayReplace(const QString& output) {
  const QString path = QFileInfo(output).absoluteFilePath();
  if (!QFileInfo::exists(path) || replaceAgreed_.contains(path)) return true;
  QMessageBox box(QMessageBox::Question, windowTitle(),
                  QCoreApplication::translate("MainWindow", "%1 已存在。\n要替换它吗？").arg(path),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("ReplaceBox"));
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return false;
  replaceAgreed_.insert(path);
  return true;
}

void MainWindow::Create() {
  createButton->setEnabled(false);
  running_ = true;
  cancelRequested_ = false;
  focusAfterRequest_ = nullptr;
  try {
    CreateInstaller();
  } catch (const std::exception& e) {
    Fail(FromAnsi(e.what()));
  }
  running_ = false;
  createButton->setEnabled(true);
  if (closeAfterRequest_) {
    closeAfterRequest_ = false;
    close();
    return;
  }
  // Disabling the button moved the focus on; Enter creates again, unless a
  // field must be mended first.
  if (focusAfterRequest_)
    FocusField(focusAfterRequest_);
  else
    createButton->setFocus(Qt::OtherFocusReason);
  if (isVisible()) activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (running_) {
    // Asked once; cancelled, the window closes as soon as the run has stopped.
    e->ignore();
    if (closeAfterRequest_) return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QCoreApplication::translate("MainWindow", "正在创建自解压文件。\n要取消创建并关闭窗口吗？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("CloseWhileRunningBox"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes && running_) {
      cancelRequested_ = true;
      closeAfterRequest_ = true;
    }
    return;
  }
  QWidget::closeEvent(e);
}

void MainWindow::showEvent(QShowEvent* e) {
  // Centred on the desktop when it first shows.
  if (!placed_) {
    placed_ = true;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
      move(s->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    // The first control in tab order has the focus when the window opens.
    archiveEdit->setFocus(Qt::ActiveWindowFocusReason);
  }
  QWidget::showEvent(e);
}

bool MainWindow::focusNextPrevChild(bool next) {
  QWidget* at = QApplication::focusWidget();
  while (at && at != this && !tabChain_.contains(at)) at = at->parentWidget();
  const qsizetype from = at ? tabChain_.indexOf(at) : -1;
  if (from < 0) return QWidget::focusNextPrevChild(next);
  const qsizetype n = tabChain_.size();
  for (qsizetype step = 1; step < n; ++step) {
    QWidget* w = tabChain_[(from + (next ? step : n - step)) % n];
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void MainWindow::SetSilentInstallation() {
  showDetailsCheck->setChecked(false);
  pathDialogCheck->setChecked(false);
}

void MainWindow::ShowAbout() { Windows().about->exec(); }

// ---- file choosing

QString MainWindow::ProposeSfxFile(const QString& archive) {
  // A folder: its name with ".exe" beside it.
  if (QFileInfo(archive).isDir()) {
    QString folder = archive;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder + QStringLiteral(".exe");
  }
  // Three characters, not three UTF-16 units: a surrogate pair is one. A
  // shorter path loses nothing.
  qsizetype cut = archive.size();
  int removed = 0;
  while (removed < 3 && cut > 0) {
    --cut;
    if (cut > 0 && archive.at(cut).isLowSurrogate() && archive.at(cut - 1).isHighSurrogate()) --cut;
    ++removed;
  }
  if (removed < 3) cut = archive.size();
  return archive.left(cut) + QStringLiteral(".exe");
}

QString MainWindow::RunFileDialog(QFileDialog* dialog) {
  const QString remembered = dialog->property(kRememberedName).toString();
  if (!remembered.isEmpty()) {
    dialog->selectFile(remembered);
  } else {
    dialog->selectFile(QString());
  }
  dialog->selectNameFilter(dialog->nameFilters().value(0));
  const int result = dialog->exec();
  // The name field's completion list is a window of its own: Enter accepts
  // the dialog but would leave the list standing over the main window.
  for (QCompleter* c : dialog->findChildren<QCompleter*>())
    if (c->popup()) c->popup()->hide();
  if (result != QDialog::Accepted) return {};
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
  dialog->setProperty(kRememberedName, chosen.first());
  return chosen.first();
}

void MainWindow::ChooseArchive() {
  const QString path = RunFileDialog(archiveDialog);
  if (path.isEmpty()) return;
  archiveEdit->setText(path);
  installerEdit->setText(ProposeSfxFile(path));
}

void MainWindow::ChooseInstaller() {
  const QString path = RunFileDialog(installerDialog);
  if (!path.isEmpty()) installerEdit->setText(path);
}

void MainWindow::ChooseIcon() {
  const QString path = RunFileDialog(iconDialog);
  if (!path.isEmpty()) iconEdit->setText(path);
}

void MainWindow::ChooseEditor() {
  const QString path = RunFileDialog(editorDialog);
  if (!path.isEmpty()) editorEdit->setText(path);
}

// ---- drops: only the first path counts

void MainWindow::DropArchive(const QStringList& paths) {
  archiveEdit->setText(paths.value(0));
  installerEdit->setText(ProposeSfxFile(paths.value(0)));
}

void MainWindow::DropIcon(const QStringList& paths) {
  iconEdit->setText(paths.value(0));
}

void MainWindow::DropEditor(const QStringList& paths) {
  editorEdit->setText(paths.value(0));
}
