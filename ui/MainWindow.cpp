// Before Qt's headers: its `slots` keyword would break a member of that name.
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
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSaveFile>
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

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w, int h, const QString& text = {}) {
  auto* e = Place(new QLineEdit(parent), name, x, y, w, h);
  e->setText(text);
  e->setCursorPosition(0);
  return e;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, int x, int y, int w, int h, const QString& text,
                     bool checked) {
  auto* c = Place(new QCheckBox(text, parent), name, x, y, w, h);
  c->setChecked(checked);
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
  Edit,           // holding `text`, the cursor at its start
  ButtonEdit,
  NumericEdit,
  Memo,
  Check,          // captioned `text`, `checked`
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
  bool checked = false;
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
      return MakeEdit(parent, name, r.x(), r.y(), r.width(), r.height(), text);
    case Kind::ButtonEdit:
      return Place(new ButtonEdit(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::NumericEdit:
      return Place(new NumericEdit(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Memo:
      return Place(new Memo(parent), name, r.x(), r.y(), r.width(), r.height());
    case Kind::Check:
      return MakeCheck(parent, name, r.x(), r.y(), r.width(), r.height(), text, c.checked);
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

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), projectLevel_(tarvelo::cli::kDefaultLevel) {
  setObjectName(QStringLiteral("MainWindow"));
  SetUpWindowFrame(this, QStringLiteral("Tarvelo"), QSize(483, 464));
  BuildControls();
  FormCreate(this);
}

void MainWindow::BuildControls() {
  BuildFrame();
  BuildBasicPage();
  BuildTextPage();
  BuildOtherPage();
  BuildProjectPage();
  BuildLanguagePage();
  // The form description leaves the third page selected; FormCreate turns
  // to the first.
  RzPageControl1->setCurrentIndex(2);
  BuildTabChain();
  BuildDialogs();
  ConnectHandlers();
}

// The window's own controls and the archive and installer fields above the pages.
void MainWindow::BuildFrame() {
  MakeControls(this, {
      {Kind::GroupBox, Into(RzGroupBox1), "RzGroupBox1", {10, 8, 463, 73}, QT_TRANSLATE_NOOP("MainWindow", "基本设置")},
      {Kind::PageControl, Into(RzPageControl1), "RzPageControl1", {10, 86, 464, 322}},
      {Kind::Button, Into(BtnSetSilenceInst), "BtnSetSilenceInst", {152, 414, 127, 25}, QT_TRANSLATE_NOOP("MainWindow", "设定静默安装\u3000"), false, {}, "",
       Glyph::SilentNote},
      {Kind::Button, Into(BtnAbout), "BtnAbout", {290, 414, 75, 25}, QT_TRANSLATE_NOOP("MainWindow", "关于"), false, {}, "", Glyph::Info},
      {Kind::Button, Into(BtnCreate), "BtnCreate", {369, 414, 96, 25}, QT_TRANSLATE_NOOP("MainWindow", "开始创建"), false, {}, "", Glyph::ArrowRight},
      {Kind::Link, Into(RzURLLabel1), "RzURLLabel1", {10, 420, 126, 24}, QT_TRANSLATE_NOOP("MainWindow", "意见反馈")},
      {Kind::StatusLine, Into(RzStatusBar1), "RzStatusBar1", {0, 445, 483, 19}},
  });
  MakeControls(RzGroupBox1, {
      {Kind::Label, Into(Label1), "Label1", {11, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "7z压缩文件:")},
      {Kind::ButtonEdit, Into(Edt7zfilename), "Edt7zfilename", {82, 15, 367, 20}},
      {Kind::Label, Into(Label3), "Label3", {11, 45, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "自解压文件:")},
      {Kind::ButtonEdit, Into(EdtSfxFile), "EdtSfxFile", {82, 40, 367, 20}},
  });
}

void MainWindow::BuildBasicPage() {
  TabSheet1 = NewPage("TabSheet1");
  MakeControls(TabSheet1, {
      {Kind::Label, Into(Label2), "Label2", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "解压目录:")},
      {Kind::EditableCombo, Into(EdtExtractDir), "EdtExtractDir", {68, 8, 380, 20}, "", false,
       {QStringLiteral("%SYSTEMDRIVE%\\"), QStringLiteral("%PROGRAMFILES%\\")},
       QT_TRANSLATE_NOOP("MainWindow", "此处如果不填，程序会解压到一个临时目录，然后执行下面框里的程序")},
      {Kind::Check, Into(CbxDisplay), "CbxDisplay", {9, 34, 115, 17}, QT_TRANSLATE_NOOP("MainWindow", "显示详细解压过程"), true, {}, kSilentHint},
      {Kind::Check, Into(CbxSelfDelete), "CbxSelfDelete", {207, 34, 180, 17}, QT_TRANSLATE_NOOP("MainWindow", "安装后自动删除安装程序本身"), false},
      {Kind::Label, Into(TeLabel15), "TeLabel15", {9, 57, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "安装后执行程序(多个程序请用回车分隔):")},
      {Kind::Memo, Into(MemoRunProgram), "MemoRunProgram", {10, 75, 438, 70}},
      {Kind::GroupBox, Into(RzGroupBox2), "RzGroupBox2", {9, 151, 438, 138}, QT_TRANSLATE_NOOP("MainWindow", "界面")},
  });
  MakeControls(RzGroupBox2, {
      {Kind::Label, Into(RzLabel5), "RzLabel5", {12, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "解压对话框宽度:")},
      {Kind::NumericEdit, Into(SEdtExtractDlgWidth), "SEdtExtractDlgWidth", {105, 16, 65, 20}},
      {Kind::Label, Into(RzLabel6), "RzLabel6", {235, 20, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "路径对话框宽度:")},
      {Kind::NumericEdit, Into(SEdtPathDlgWidth), "SEdtPathDlgWidth", {328, 16, 65, 20}},
      {Kind::Check, Into(CbxGuiFlag_4), "CbxGuiFlag_4", {12, 44, 189, 17}, QT_TRANSLATE_NOOP("MainWindow", "进度条下面显示百分比"), true},
      {Kind::Check, Into(CbxGuiFlag_16), "CbxGuiFlag_16", {235, 44, 178, 17}, QT_TRANSLATE_NOOP("MainWindow", "进度条下面的百分比用粗体字"), true},
      {Kind::Check, Into(CbxGuiFlag_2), "CbxGuiFlag_2", {12, 67, 189, 17}, QT_TRANSLATE_NOOP("MainWindow", "标题栏不显示解压百分比"), true},
      {Kind::Check, Into(CbxGuiFlag_32), "CbxGuiFlag_32", {235, 67, 178, 17}, QT_TRANSLATE_NOOP("MainWindow", "解压对话框显示图标"), true},
      {Kind::Check, Into(CbxGuiFlag_8), "CbxGuiFlag_8", {12, 90, 115, 17}, QT_TRANSLATE_NOOP("MainWindow", "使用XP风格"), true},
      {Kind::Check, Into(CbxGuiFlag_128), "CbxGuiFlag_128", {235, 90, 150, 17}, QT_TRANSLATE_NOOP("MainWindow", "显示路径选择对话框"), true, {},
       kSilentHint},
      {Kind::Check, Into(CbxGuiFlag_1), "CbxGuiFlag_1", {12, 115, 247, 17}, QT_TRANSLATE_NOOP("MainWindow", "标题栏百分比显示在右边(默认显示在左边)"), true},
  });
  RzPageControl1->addTab(TabSheet1, QCoreApplication::translate("MainWindow", "基本设置"));
}

// Eleven rows of a label and an edit.
void MainWindow::BuildTextPage() {
  TabSheet2 = NewPage("TabSheet2");
  struct Row {
    int top;
    const char* label;
    const char* labelText;
    QLineEdit** edit;
    const char* editName;
    const char* text;
  };
  const Row rows[] = {
      {9, "RzLabel2", QT_TRANSLATE_NOOP("MainWindow", "提示对话框标题:"), &EdtTitle, "EdtTitle", tarvelo::defaults::kTitle},
      {35, "RzLabel3", QT_TRANSLATE_NOOP("MainWindow", "开始提示信息:"), &EdtBeginPrompt, "EdtBeginPrompt", tarvelo::defaults::kBeginPrompt},
      {61, "TeLabel5", QT_TRANSLATE_NOOP("MainWindow", "解压路径标题:"), &EdtExtractPathTitle, "EdtExtractPathTitle", tarvelo::defaults::kExtractPathTitle},
      {88, "RzLabel4", QT_TRANSLATE_NOOP("MainWindow", "解压路径提示:"), &EdtExtractPathText, "EdtExtractPathText", tarvelo::defaults::kExtractPathText},
      {114, "TeLabel2", QT_TRANSLATE_NOOP("MainWindow", "解压对话框标题:"), &EdtExtractTitle, "EdtExtractTitle", tarvelo::defaults::kExtractTitle},
      {141, "TeLabel6", QT_TRANSLATE_NOOP("MainWindow", "解压对话框文字:"), &EdtExtractDialogText, "EdtExtractDialogText",
       tarvelo::defaults::kExtractDialogText},
      {167, "TeLabel7", QT_TRANSLATE_NOOP("MainWindow", "解压对话框取消:"), &EdtExtractDialogCancelText, "EdtExtractDialogCancelText", ""},
      {193, "TeLabel8", QT_TRANSLATE_NOOP("MainWindow", "取消提示信息:"), &EdtCancelPrompt, "EdtCancelPrompt", ""},
      {220, "TeLabel9", QT_TRANSLATE_NOOP("MainWindow", "出错对话框标题:"), &EdtErrorTitle, "EdtErrorTitle", ""},
      {246, "TeLabel10", QT_TRANSLATE_NOOP("MainWindow", "安装结束提示:"), &EdtFinishMessage, "EdtFinishMessage", ""},
      {273, "TeLabel11", QT_TRANSLATE_NOOP("MainWindow", "帮助提示信息:"), &EdtHelpMessage, "EdtHelpMessage", ""},
  };
  std::vector<Control> page2;
  for (const Row& r : rows) {
    page2.push_back({Kind::Label, {}, r.label, {15, r.top + 4, 0, 0}, r.labelText});
    page2.push_back({Kind::Edit, Into(*r.edit), r.editName, {108, r.top, 336, 20}, r.text});
  }
  MakeControls(TabSheet2, page2);
  RzPageControl1->addTab(TabSheet2, QCoreApplication::translate("MainWindow", "文本显示设置"));
}

// The installer's own texts (buttons, path and progress windows, errors):
// all fourteen languages or a list of tags; each user gets the language
// Windows shows them, else English.
void MainWindow::BuildLanguagePage() {
  TabSheetLanguages = NewPage("TabSheetLanguages");
  MakeControls(TabSheetLanguages, {
      {Kind::Label, Into(LblLanguages), "LblLanguages", {15, 13, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "安装程序界面语言:")},
      {Kind::EditableCombo, Into(CombxLanguages), "CombxLanguages", {130, 9, 314, 20}, "", false,
       {QStringLiteral("all"), QStringLiteral("en"), QStringLiteral("en,zh-Hans,zh-Hant")},
       QT_TRANSLATE_NOOP("MainWindow", "all：全部 14 种语言（安装程序约大 16 KB）；或用逗号分隔的语言标记：en, zh-Hans, zh-Hant, ja, ko, de, fr, es, "
                                     "pt-BR, ru, it, pl, tr, nl。英语总会包含在内。")},
  });
  RzPageControl1->addTab(TabSheetLanguages, QCoreApplication::translate("MainWindow", "界面语言"));
}

// The icon, the editor and the five shortcut pages.
void MainWindow::BuildOtherPage() {

  TabSheet3 = NewPage("TabSheet3");
  MakeControls(TabSheet3, {{Kind::GroupBox, Into(RzGroupBox3), "RzGroupBox3", {10, 3, 437, 62}, QT_TRANSLATE_NOOP("MainWindow", "自定义图标")}});
  MakeControls(RzGroupBox3, {
      {Kind::Label, Into(RzLabel15), "RzLabel15", {11, 17, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "选择 Icon 图标文件:")},
      {Kind::ButtonEdit, Into(EdtIconFileName), "EdtIconFileName", {130, 13, 295, 20}},
      {Kind::Label, Into(RzLabel42), "RzLabel42", {11, 40, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "用自己的 ResHacker:")},
      {Kind::ButtonEdit, Into(EdtResHackerExeFile), "EdtResHackerExeFile", {130, 37, 295, 20}},
  });
  // Left empty, the carried editor is used: show where it is (or will be) unpacked.
  try {
    EdtResHackerExeFile->setPlaceholderText(QString::fromStdString(AnsiCodePage().ToUtf8(tarvelo::DefaultEditorPath())));
  } catch (const std::exception&) {
  }
  MakeControls(TabSheet3, {{Kind::PageControl, Into(tabsheet9), "tabsheet9", {10, 71, 440, 222}}});

  // The five shortcut pages: the same controls, named with the slot's number,
  // but their labels named one by one.
  const char* const labelNames[5][7] = {
      {"RzLabel1", "RzLabel7", "RzLabel8", "RzLabel9", "RzLabel10", "RzLabel11", "RzLabel12"},
      {"RzLabel13", "RzLabel14", "RzLabel16", "RzLabel17", "RzLabel18", "RzLabel19", "RzLabel20"},
      {"RzLabel21", "RzLabel22", "RzLabel23", "RzLabel24", "RzLabel25", "RzLabel26", "RzLabel27"},
      {"RzLabel28", "RzLabel29", "RzLabel30", "RzLabel31", "RzLabel32", "RzLabel33", "RzLabel34"},
      {"RzLabel35", "RzLabel36", "RzLabel37", "RzLabel38", "RzLabel39", "RzLabel40", "RzLabel41"},
  };
  const Control labels[7] = {{Kind::Label, {}, "", {11, 28, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "目标目录:")},  {Kind::Label, {}, "", {11, 54, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "原文件:")},
                             {Kind::Label, {}, "", {11, 83, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "命令行参数:")}, {Kind::Label, {}, "", {250, 28, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "子目录:")},
                             {Kind::Label, {}, "", {11, 109, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "描述:")},      {Kind::Label, {}, "", {11, 136, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "名称:")},
                             {Kind::Label, {}, "", {11, 164, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "工作目录:")}};
  for (std::size_t i = 0; i < Shortcut.size(); ++i) {
    const QString n = QString::number(i + 1);
    ShortcutPage& s = Shortcut[i];
    s.TabSheet = new QWidget;
    s.TabSheet->setObjectName(QStringLiteral("TabSheet") + QString::number(i + 4));
    s.RzGroupBox = Place(new GroupBox(s.TabSheet), QStringLiteral("RzGroupBox") + QString::number(i + 4), 14, 5, 407, 192);
    for (int k = 0; k < 7; ++k) Make(s.RzGroupBox, labels[k], QString::fromLatin1(labelNames[i][k]));
    MakeControls(s.RzGroupBox, {
        {Kind::DropDown, Into(s.CbxDestDirTYpe), "CbxDestDirTYpe", {70, 24, 93, 20}, "", false,
         {QCoreApplication::translate("MainWindow", "桌面"), QCoreApplication::translate("MainWindow", "开始菜单"), QCoreApplication::translate("MainWindow", "开始程序菜单"), QCoreApplication::translate("MainWindow", "开始菜单启动项")}},
        {Kind::Check, Into(s.CbxDestDirIsAllUser), "CbxDestDirIsAllUser", {173, 26, 70, 17}, QT_TRANSLATE_NOOP("MainWindow", "所有用户"), false},
        {Kind::EditableCombo, Into(s.CombxSrcFile), "CombxSrcFile", {80, 50, 313, 20}, "", false,
         {QStringLiteral("%T\\")}, kPercentTHint},
        {Kind::Edit, Into(s.EdtCmdLine), "EdtCmdLine", {80, 79, 313, 20}},
        {Kind::Edit, Into(s.EdtDestSubDir), "EdtDestSubDir", {297, 24, 96, 20}},
        {Kind::Edit, Into(s.EdtDesc), "EdtDesc", {80, 105, 313, 20}},
        {Kind::Edit, Into(s.EdtName), "EdtName", {80, 132, 313, 20}},
        {Kind::Edit, Into(s.EdtWorkDir), "EdtWorkDir", {80, 159, 313, 20}, "", false, {}, kPercentTHint},
    }, n);
    tabsheet9->addTab(s.TabSheet, QCoreApplication::translate("MainWindow", "快捷方式") + n);
  }
  RzPageControl1->addTab(TabSheet3, QCoreApplication::translate("MainWindow", "其它设置"));
}

// The project page: a new page after the existing ones, so that they stay as they are.
void MainWindow::BuildProjectPage() {
  TabSheetProject = NewPage("TabSheetProject");
  MakeControls(TabSheetProject, {
      {Kind::Label, Into(LblProjectFile), "LblProjectFile", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "项目文件:")},
      {Kind::Edit, Into(EdtProjectFile), "EdtProjectFile", {110, 8, 338, 20}},
      {Kind::Label, Into(LblRecentProjects), "LblRecentProjects", {9, 68, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "最近的项目:")},
      {Kind::GroupBox, Into(GrpVersion), "GrpVersion", {9, 128, 438, 162}, QT_TRANSLATE_NOOP("MainWindow", "版本信息")},
  });
  EdtProjectFile->setReadOnly(true);
  const std::pair<QPushButton**, const char*> buttons[] = {
      {&BtnOpenProject, QT_TRANSLATE_NOOP("MainWindow", "打开项目...")},
      {&BtnSaveProject, QT_TRANSLATE_NOOP("MainWindow", "保存项目")},
      {&BtnSaveProjectAs, QT_TRANSLATE_NOOP("MainWindow", "另存为...")},
      {&BtnChooseFolder, QT_TRANSLATE_NOOP("MainWindow", "打包文件夹...")}};
  const char* const names[] = {"BtnOpenProject", "BtnSaveProject", "BtnSaveProjectAs", "BtnChooseFolder"};
  for (int i = 0; i < 4; ++i)
    *buttons[i].first = Place(new QPushButton(QCoreApplication::translate("MainWindow", buttons[i].second), TabSheetProject),
                              QString::fromLatin1(names[i]), 110 + i * 85, 34, 82, 25);
  BtnChooseFolder->setToolTip(QCoreApplication::translate("MainWindow", "选择一个文件夹代替 7z 压缩文件，创建时打包"));
  LstRecentProjects = Place(new QListWidget(TabSheetProject), QStringLiteral("LstRecentProjects"), 110, 66, 338, 56);
  // The CLI's version fields, in its order.
  static const char* const kVersionLabels[] = {
      QT_TRANSLATE_NOOP("MainWindow", "产品名称:"), QT_TRANSLATE_NOOP("MainWindow", "产品版本:"),
      QT_TRANSLATE_NOOP("MainWindow", "文件版本:"), QT_TRANSLATE_NOOP("MainWindow", "公司名称:"),
      QT_TRANSLATE_NOOP("MainWindow", "文件说明:"), QT_TRANSLATE_NOOP("MainWindow", "版权:"),
      QT_TRANSLATE_NOOP("MainWindow", "原始文件名:")};
  static_assert(std::size(kVersionLabels) == std::size(tarvelo::cli::kVersionFields));
  for (std::size_t i = 0; i < EdtVersion.size(); ++i) {
    const int y = 18 + static_cast<int>(i) * 20;
    const QString field = QString::fromLatin1(tarvelo::cli::kVersionFields[i].name);
    MakeLabel(GrpVersion, QStringLiteral("LblVersion") + field, 12, y + 2, QCoreApplication::translate("MainWindow", kVersionLabels[i]));
    EdtVersion[i] = MakeEdit(GrpVersion, QStringLiteral("Edt") + field, 120, y, 305, 19);
  }
  RzPageControl1->addTab(TabSheetProject, QCoreApplication::translate("MainWindow", "项目"));

  TabSheetSigning = NewPage("TabSheetSigning");
  MakeControls(TabSheetSigning, {
      {Kind::Label, nullptr, "LblSignPkcs12", {9, 12, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "证书 (PKCS#12):")},
      {Kind::ButtonEdit, Into(EdtSignPkcs12), "EdtSignPkcs12", {120, 8, 328, 20}},
      {Kind::Label, nullptr, "LblSignPasswordFile", {9, 38, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "密码文件:")},
      {Kind::ButtonEdit, Into(EdtSignPasswordFile), "EdtSignPasswordFile", {120, 34, 328, 20}, "", false, {},
       QT_TRANSLATE_NOOP("MainWindow", "存放证书密码的文件；密码本身不会写入项目")},
      {Kind::Label, nullptr, "LblTimestampUrls", {9, 62, 0, 0}, QT_TRANSLATE_NOOP("MainWindow", "时间戳服务器(每行一个):")},
      {Kind::Memo, Into(MemoTimestampUrls), "MemoTimestampUrls", {10, 80, 438, 60}},
  });
  RzPageControl1->addTab(TabSheetSigning, QCoreApplication::translate("MainWindow", "签名"));

  // The run's bar and its cancel button over the status line's right part:
  // seen from every page, and no control of the window moves.
  PrgRun = Place(new QProgressBar(this), QStringLiteral("PrgRun"), 220, 446, 180, 17);
  PrgRun->setTextVisible(false);
  PrgRun->hide();
  BtnCancelRun = Place(new QPushButton(QCoreApplication::translate("MainWindow", "取消"), this), QStringLiteral("BtnCancelRun"),
                       404, 445, 75, 19);
  BtnCancelRun->hide();
}

void MainWindow::BuildTabChain() {
  // Reading order: top to bottom, left to right within a row, a group's own
  // fields before the controls below it; a page control's tabs before its
  // page; then the buttons left to right.
  QList<QWidget*> chain = {Edt7zfilename, EdtSfxFile, RzPageControl1->tabBar(),
                           // 基本设置
                           EdtExtractDir, CbxDisplay, CbxSelfDelete, MemoRunProgram,
                           SEdtExtractDlgWidth, SEdtPathDlgWidth, CbxGuiFlag_4, CbxGuiFlag_16, CbxGuiFlag_2,
                           CbxGuiFlag_32, CbxGuiFlag_8, CbxGuiFlag_128, CbxGuiFlag_1,
                           // 文本显示设置
                           EdtTitle, EdtBeginPrompt, EdtExtractPathTitle, EdtExtractPathText, EdtExtractTitle,
                           EdtExtractDialogText, EdtExtractDialogCancelText, EdtCancelPrompt, EdtErrorTitle,
                           EdtFinishMessage, EdtHelpMessage,
                           // 其它设置
                           EdtIconFileName, EdtResHackerExeFile, tabsheet9->tabBar()};
  for (const ShortcutPage& s : Shortcut)
    chain << s.CbxDestDirTYpe << s.CbxDestDirIsAllUser << s.EdtDestSubDir << s.CombxSrcFile << s.EdtCmdLine
          << s.EdtDesc << s.EdtName << s.EdtWorkDir;
  // 项目
  chain << EdtProjectFile << BtnOpenProject << BtnSaveProject << BtnSaveProjectAs << BtnChooseFolder
        << LstRecentProjects;
  for (QLineEdit* e : EdtVersion) chain << e;
  // 签名
  chain << EdtSignPkcs12 << EdtSignPasswordFile << MemoTimestampUrls;
  // 界面语言
  chain << CombxLanguages;
  chain << BtnSetSilenceInst << BtnAbout << BtnCreate << BtnCancelRun;
  for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  tabChain_ = chain;
}

void MainWindow::BuildDialogs() {
  OpenDialog1 = MakeFileDialog(this, "OpenDialog1", Filter(QCoreApplication::translate("MainWindow", "7z 文件"), QStringLiteral("*.7z")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
  SaveDialog1 = MakeFileDialog(this, "SaveDialog1", Filter(QCoreApplication::translate("MainWindow", "7z SFX 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptSave, QFileDialog::AnyFile, QDir::home().filePath(QStringLiteral("Test")));
  OpenDialog2 = MakeFileDialog(this, "OpenDialog2", Filter(QCoreApplication::translate("MainWindow", "图标文件 "), QStringLiteral("*.ico")),
                               QFileDialog::AcceptOpen, QFileDialog::AnyFile, {});
  OpenDialog3 = MakeFileDialog(this, "OpenDialog3", Filter(QCoreApplication::translate("MainWindow", "EXE 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
}

void MainWindow::ConnectHandlers() {
  // Drops: only the three path fields take files; no control takes text.
  RefuseDrops(this);
  setAcceptDrops(false);
  // Each handler catches its own exceptions: none may cross Qt's event delivery.
  new FileDropTarget(Edt7zfilename, [this](const QStringList& p) {
    RunHandler([&] { JvDragDrop7zfilenameDrop(Edt7zfilename, {}, p); });
  });
  new FileDropTarget(EdtIconFileName, [this](const QStringList& p) {
    RunHandler([&] { JvDragDropIconFileDrop(EdtIconFileName, {}, p); });
  });
  new FileDropTarget(EdtResHackerExeFile, [this](const QStringList& p) {
    RunHandler([&] { JvDragDropResHackDrop(EdtResHackerExeFile, {}, p); });
  });

  connect(Edt7zfilename, &ButtonEdit::buttonClicked, this, Handler([this] { SpeedButton1Click(Edt7zfilename); }));
  connect(EdtSfxFile, &ButtonEdit::buttonClicked, this, Handler([this] { SpeedButton2Click(EdtSfxFile); }));
  connect(EdtIconFileName, &ButtonEdit::buttonClicked, this,
          Handler([this] { EdtIconFileNameButtonClick(EdtIconFileName); }));
  connect(EdtResHackerExeFile, &ButtonEdit::buttonClicked, this,
          Handler([this] { EdtResHackerExeFileButtonClick(EdtResHackerExeFile); }));
  connect(BtnCreate, &QPushButton::clicked, this, Handler([this] { BtnCreateClick(BtnCreate); }));
  connect(BtnAbout, &QPushButton::clicked, this, Handler([this] { BtnAboutClick(BtnAbout); }));
  connect(BtnSetSilenceInst, &QPushButton::clicked, this,
          Handler([this] { BtnSetSilenceInstClick(BtnSetSilenceInst); }));

  // The project: its page, its shortcuts, a project file dropped on its page.
  connect(BtnCancelRun, &QPushButton::clicked, this, [this] {
    cancelRequested_ = true;
    RzStatusBar1->setText(QCoreApplication::translate("MainWindow", "正在取消..."));
  });
  connect(BtnOpenProject, &QPushButton::clicked, this, Handler([this] { OpenProjectClick(); }));
  connect(BtnSaveProject, &QPushButton::clicked, this, Handler([this] { SaveProjectClick(false); }));
  connect(BtnSaveProjectAs, &QPushButton::clicked, this, Handler([this] { SaveProjectClick(true); }));
  connect(BtnChooseFolder, &QPushButton::clicked, this, Handler([this] { ChooseFolderClick(); }));
  for (ButtonEdit* edit : {EdtSignPkcs12, EdtSignPasswordFile})
    connect(edit, &ButtonEdit::buttonClicked, this, Handler([this, edit] {
      std::unique_ptr<QFileDialog> dialog(
          MakeFileDialog(this, "SignFileDialog", QString(), QFileDialog::AcceptOpen, QFileDialog::ExistingFile, edit->text()));
      const QString path = RunFileDialog(dialog.get());
      if (!path.isEmpty()) edit->setText(path);
    }));
  connect(MemoTimestampUrls, &QPlainTextEdit::textChanged, this, [this] { UpdateTitle(); });
  connect(LstRecentProjects, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    RunHandler([&] { OpenProject(item->data(Qt::UserRole).toString()); });
  });
  const std::pair<QKeySequence, std::function<void()>> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenProjectClick(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveProjectClick(false); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveProjectClick(true); }}};
  for (const auto& [key, run] : keys) connect(new QShortcut(key, this), &QShortcut::activated, this, Handler(run));
  new FileDropTarget(TabSheetProject, [this](const QStringList& p) { RunHandler([&] { OpenProject(p.value(0)); }); });
  // Any change of a value marks the title.
  const auto changed = [this] { UpdateTitle(); };
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e != EdtProjectFile) connect(e, &QLineEdit::textChanged, this, changed);
  for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::toggled, this, changed);
  for (QComboBox* c : findChildren<QComboBox*>()) {
    connect(c, &QComboBox::currentIndexChanged, this, changed);
    connect(c, &QComboBox::editTextChanged, this, changed);
  }
  connect(MemoRunProgram, &QPlainTextEdit::textChanged, this, changed);
  ShowRecent();
}

void MainWindow::FormCreate(QObject*) {
  RzPageControl1->setCurrentIndex(0);
  tabsheet9->setCurrentIndex(0);
}

// ---- reading the controls

tarvelo::InstallerSettings MainWindow::ReadSettings() const {
  tarvelo::InstallerSettings s;
  s.ArchiveFile = AnsiPath(Edt7zfilename->text());
  s.SfxFile = AnsiPath(EdtSfxFile->text());
  s.ExtractDir = AnsiText(EdtExtractDir->currentText());
  s.Display = CbxDisplay->isChecked();
  s.SelfDelete = CbxSelfDelete->isChecked();
  for (const QString& line : MemoRunProgram->lines()) s.RunPrograms.push_back(AnsiText(line));
  s.ExtractDlgWidth = SEdtExtractDlgWidth->intValue();
  s.PathDlgWidth = SEdtPathDlgWidth->intValue();
  s.Title = AnsiText(EdtTitle->text());
  s.BeginPrompt = AnsiText(EdtBeginPrompt->text());
  s.ExtractPathText = AnsiText(EdtExtractPathText->text());
  s.ExtractPathTitle = AnsiText(EdtExtractPathTitle->text());
  s.ExtractTitle = AnsiText(EdtExtractTitle->text());
  s.ExtractDialogText = AnsiText(EdtExtractDialogText->text());
  s.ExtractDialogCancelText = AnsiText(EdtExtractDialogCancelText->text());
  s.CancelPrompt = AnsiText(EdtCancelPrompt->text());
  s.ErrorTitle = AnsiText(EdtErrorTitle->text());
  s.FinishMessage = AnsiText(EdtFinishMessage->text());
  s.HelpMessage = AnsiText(EdtHelpMessage->text());
  const std::pair<const QCheckBox*, std::uint32_t> flags[] = {
      {CbxGuiFlag_1, sfxcore::kGuiFlagPercentRight},    {CbxGuiFlag_2, sfxcore::kGuiFlagNoCaptionPercent},
      {CbxGuiFlag_4, sfxcore::kGuiFlagPercentUnderBar}, {CbxGuiFlag_8, sfxcore::kGuiFlagVisualStyles},
      {CbxGuiFlag_16, sfxcore::kGuiFlagBoldPercent},    {CbxGuiFlag_32, sfxcore::kGuiFlagOwnIcon},
      {CbxGuiFlag_128, sfxcore::kGuiFlagPathDialog}};
  s.GuiFlags = 0;
  for (const auto& [box, bit] : flags)
    if (box->isChecked()) s.GuiFlags += static_cast<std::int32_t>(bit);
  for (std::size_t i = 0; i < Shortcut.size(); ++i) {
    const ShortcutPage& p = Shortcut[i];
    tarvelo::ShortcutSlot& slot = s.Shortcuts[i];
    slot.DestDirType = p.CbxDestDirTYpe->currentIndex();
    slot.DestDirIsAllUser = p.CbxDestDirIsAllUser->isChecked();
    slot.SrcFile = AnsiText(p.CombxSrcFile->currentText());
    slot.CmdLine = AnsiText(p.EdtCmdLine->text());
    slot.DestSubDir = AnsiText(p.EdtDestSubDir->text());
    slot.Desc = AnsiText(p.EdtDesc->text());
    slot.Name = AnsiText(p.EdtName->text());
    slot.WorkDir = AnsiText(p.EdtWorkDir->text());
  }
  s.IconFileName = AnsiPath(EdtIconFileName->text());
  s.ResHackerExeFile = AnsiPath(EdtResHackerExeFile->text());
  s.Languages = CombxLanguages->currentText().trimmed().toStdString();
  return s;
}

// ---- the create command

namespace {

QString FromAnsi(const std::string& text) {
  try {
    return QString::fromStdString(AnsiCodePage().ToUtf8(text));
  } catch (const std::exception&) {
    return QString::fromLatin1(text);
  }
}

// The core reports its steps in Chinese words, the count after the first.
QString StatusText(const QString& core) {
  static const char* const kSteps[] = {QT_TRANSLATE_NOOP("MainWindow", "已转换"), QT_TRANSLATE_NOOP("MainWindow", "开始转换"),
                                       QT_TRANSLATE_NOOP("MainWindow", "开始修改图标"), QT_TRANSLATE_NOOP("MainWindow", "结束生成")};
  for (const char* step : kSteps) {
    const QString word = QString::fromUtf8(step);
    if (core.startsWith(word)) return QCoreApplication::translate("MainWindow", step) + core.mid(word.size());
  }
  return core;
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
      return Edt7zfilename;
    case F::Output:
      return EdtSfxFile;
    case F::Icon:
      return EdtIconFileName;
    case F::Editor:
      return EdtResHackerExeFile;
    case F::Version:
      return EdtVersion[1];
    case F::Certificate:
      return EdtSignPkcs12;
    case F::PasswordFile:
      return EdtSignPasswordFile;
    case F::Settings: {
      const QString name = QString::fromStdString(problem.setting);
      // A shortcut's field: "Shortcuts[n].Name", slot n's control.
      static const QRegularExpression kSlotField(QStringLiteral("^Shortcuts\\[(\\d+)\\]\\.(\\w+)$"));
      if (const QRegularExpressionMatch m = kSlotField.match(name); m.hasMatch()) {
        const std::size_t slot = m.captured(1).toUInt();
        if (slot >= Shortcut.size()) return nullptr;
        const ShortcutPage& p = Shortcut[slot];
        const std::pair<const char*, QWidget*> controls[] = {
            {"DestDirType", p.CbxDestDirTYpe}, {"DestDirIsAllUser", p.CbxDestDirIsAllUser}, {"SrcFile", p.CombxSrcFile},
            {"CmdLine", p.EdtCmdLine},         {"DestSubDir", p.EdtDestSubDir},             {"Desc", p.EdtDesc},
            {"Name", p.EdtName},               {"WorkDir", p.EdtWorkDir}};
        for (const auto& [field, control] : controls)
          if (m.captured(2) == QLatin1String(field)) return control;
        return nullptr;
      }
      // Any other text of the settings: its control is named after the field.
      for (const char* prefix : {"Edt", "Memo", "Cbx", "SEdt"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(prefix) + name)) return w;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

void MainWindow::FocusField(QWidget* field) {
  // A control on a page that is not shown: its page first.
  for (QWidget* w = field; w && w != this; w = w->parentWidget())
    if (auto* pages = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      if (pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
  field->setFocus(Qt::OtherFocusReason);
}

tarvelo::pipeline::BuildRequest MainWindow::ReadRequest() const {
  tarvelo::pipeline::BuildRequest request;
  request.settings = ReadSettings();
  // The problems are told in the window's language.
  request.language = WindowLanguageOfEnvironment() == WindowLanguage::English ? tarvelo::Language::English
                                                                              : tarvelo::Language::Chinese;
  request.pathPage = AnsiCodePage();
  // A folder in the archive field is packed as --from-dir packs it.
  if (QFileInfo(Edt7zfilename->text()).isDir()) {
    request.pipeline.FromDir = request.settings.ArchiveFile;
    request.settings.ArchiveFile.clear();
  }
  request.pipeline.Level = projectLevel_;
  for (std::size_t i = 0; i < EdtVersion.size(); ++i)
    request.pipeline.Version.*tarvelo::cli::kVersionFields[i].member = EdtVersion[i]->text().toStdString();
  // Signing as tarvelo-cli's settings file gives it: with a certificate only.
  request.pipeline.SignPkcs12 = AnsiPath(EdtSignPkcs12->text());
  request.pipeline.SignPasswordFile = AnsiPath(EdtSignPasswordFile->text());
  for (const QString& url : MemoTimestampUrls->lines())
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

void MainWindow::ShowProject(const tarvelo::InstallerSettings& s) {
  Edt7zfilename->setText(FromAnsi(s.ArchiveFile));
  EdtSfxFile->setText(FromAnsi(s.SfxFile));
  EdtExtractDir->setEditText(FromAnsi(s.ExtractDir));
  CbxDisplay->setChecked(s.Display);
  CbxSelfDelete->setChecked(s.SelfDelete);
  QStringList lines;
  for (const std::string& line : s.RunPrograms) lines << FromAnsi(line);
  MemoRunProgram->setPlainText(lines.join(QLatin1Char('\n')));
  CombxLanguages->setEditText(s.Languages.empty() ? QStringLiteral("all") : QString::fromStdString(s.Languages));
  SEdtExtractDlgWidth->setIntValue(s.ExtractDlgWidth);
  SEdtPathDlgWidth->setIntValue(s.PathDlgWidth);
  const std::pair<QLineEdit*, const std::string*> texts[] = {
      {EdtTitle, &s.Title},
      {EdtBeginPrompt, &s.BeginPrompt},
      {EdtExtractPathText, &s.ExtractPathText},
      {EdtExtractPathTitle, &s.ExtractPathTitle},
      {EdtExtractTitle, &s.ExtractTitle},
      {EdtExtractDialogText, &s.ExtractDialogText},
      {EdtExtractDialogCancelText, &s.ExtractDialogCancelText},
      {EdtCancelPrompt, &s.CancelPrompt},
      {EdtErrorTitle, &s.ErrorTitle},
      {EdtFinishMessage, &s.FinishMessage},
      {EdtHelpMessage, &s.HelpMessage},
      {EdtIconFileName, &s.IconFileName},
      {EdtResHackerExeFile, &s.ResHackerExeFile}};
  for (const auto& [edit, text] : texts) {
    edit->setText(FromAnsi(*text));
    edit->setCursorPosition(0);
  }
  const std::pair<QCheckBox*, std::uint32_t> flags[] = {
      {CbxGuiFlag_1, sfxcore::kGuiFlagPercentRight},    {CbxGuiFlag_2, sfxcore::kGuiFlagNoCaptionPercent},
      {CbxGuiFlag_4, sfxcore::kGuiFlagPercentUnderBar}, {CbxGuiFlag_8, sfxcore::kGuiFlagVisualStyles},
      {CbxGuiFlag_16, sfxcore::kGuiFlagBoldPercent},    {CbxGuiFlag_32, sfxcore::kGuiFlagOwnIcon},
      {CbxGuiFlag_128, sfxcore::kGuiFlagPathDialog}};
  for (const auto& [box, bit] : flags) box->setChecked((static_cast<std::uint32_t>(s.GuiFlags) & bit) != 0);
  for (std::size_t i = 0; i < Shortcut.size(); ++i) {
    const ShortcutPage& p = Shortcut[i];
    const tarvelo::ShortcutSlot& slot = s.Shortcuts[i];
    p.CbxDestDirTYpe->setCurrentIndex(slot.DestDirType);
    p.CbxDestDirIsAllUser->setChecked(slot.DestDirIsAllUser);
    p.CombxSrcFile->setEditText(FromAnsi(slot.SrcFile));
    const std::pair<QLineEdit*, const std::string*> slotTexts[] = {{p.EdtCmdLine, &slot.CmdLine},
                                                                   {p.EdtDestSubDir, &slot.DestSubDir},
                                                                   {p.EdtDesc, &slot.Desc},
                                                                   {p.EdtName, &slot.Name},
                                                                   {p.EdtWorkDir, &slot.WorkDir}};
    for (const auto& [edit, text] : slotTexts) edit->setText(FromAnsi(*text));
  }
}

bool MainWindow::OpenProject(const QString& path) {
  QFile file(path);
  // A project is a small file: a device or a huge file is no project.
  constexpr qint64 kMaxProjectBytes = 4 << 20;
  QString why;
  QByteArray bytes;
  if (!QFileInfo(path).isFile())
    why = QCoreApplication::translate("MainWindow", "不是文件");
  else if (file.size() > kMaxProjectBytes)
    why = QCoreApplication::translate("MainWindow", "文件太大");
  else if (!file.open(QIODevice::ReadOnly))
    why = file.errorString();
  else
    bytes = file.readAll();
  tarvelo::ui::Project p;
  if (why.isEmpty()) {
    try {
      p = tarvelo::ui::ReadProject(bytes.toStdString(), AnsiCodePage(), AnsiCodePage());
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
  ShowProject(p.settings);
  if (!p.pipeline.FromDir.empty()) Edt7zfilename->setText(FromAnsi(p.pipeline.FromDir));
  for (std::size_t i = 0; i < EdtVersion.size(); ++i)
    EdtVersion[i]->setText(QString::fromStdString(p.pipeline.Version.*tarvelo::cli::kVersionFields[i].member));
  EdtSignPkcs12->setText(FromAnsi(p.pipeline.SignPkcs12));
  EdtSignPasswordFile->setText(FromAnsi(p.pipeline.SignPasswordFile));
  QStringList urls;
  for (const std::string& url : p.pipeline.TimestampUrls) urls << QString::fromStdString(url);
  MemoTimestampUrls->setPlainText(urls.join(QLatin1Char('\n')));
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
  QSaveFile file(path);
  if (why.isEmpty()) {
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
      why = file.errorString();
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

void MainWindow::OpenProjectClick() {
  std::unique_ptr<QFileDialog> dialog(ProjectDialog(this, QFileDialog::AcceptOpen));
  if (!projectPath_.isEmpty()) dialog->setProperty(kRememberedName, projectPath_);
  const QString path = RunFileDialog(dialog.get());
  if (!path.isEmpty()) OpenProject(path);
}

void MainWindow::ChooseFolderClick() {
  std::unique_ptr<QFileDialog> dialog(
      MakeFileDialog(this, "FolderDialog", QString(), QFileDialog::AcceptOpen, QFileDialog::Directory, {}));
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (QFileInfo(Edt7zfilename->text()).isDir()) dialog->setProperty(kRememberedName, Edt7zfilename->text());
  const QString path = RunFileDialog(dialog.get());
  if (path.isEmpty()) return;
  Edt7zfilename->setText(path);
  EdtSfxFile->setText(ProposeSfxFile(path));
}

bool MainWindow::SaveProjectClick(bool choose) {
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
  EdtProjectFile->setText(projectPath_);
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
  LstRecentProjects->clear();
  for (const QString& path : RecentProjects()) {
    auto* item = new QListWidgetItem(QFileInfo(path).fileName() + QStringLiteral("  ") + QFileInfo(path).path(),
                                     LstRecentProjects);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
  }
}

void MainWindow::Fail(const QString& text) {
  RzStatusBar1->setText(QCoreApplication::translate("MainWindow", "创建失败"));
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
    RzStatusBar1->setText(QCoreApplication::translate("MainWindow", "未替换原有的文件"));
    return false;
  }
  const QString keep = QFile::exists(output) ? QCoreApplication::translate("MainWindow", "原有的文件保持不变。")
                                             : QCoreApplication::translate("MainWindow", "未写入任何文件。");
  // The bar goes across the steps this request takes, each an equal share.
  using tarvelo::pipeline::Stage;
  std::vector<Stage> steps;
  if (request.Packs()) steps.push_back(Stage::Packing);
  steps.push_back(Stage::Writing);
  if (!request.settings.IconFileName.empty()) steps.push_back(Stage::PuttingIcon);
  if (request.pipeline.Version.Any()) steps.push_back(Stage::PuttingVersion);
  if (request.sign) steps.push_back(Stage::Signing);
  PrgRun->setRange(0, static_cast<int>(steps.size()) * 100);
  PrgRun->setValue(0);
  int stepAt = 0;
  tarvelo::pipeline::PipelineView view;
  view.step = [&](Stage stage, const std::string&) {
    const auto at = std::find(steps.begin(), steps.end(), stage);
    stepAt = static_cast<int>(at - steps.begin()) * 100;
    PrgRun->setValue(stepAt);
  };
  // Qt has no call that handles exactly one event; this one handles what is
  // pending and never blocks.
  view.pump = [] { QCoreApplication::processEvents(); };
  view.percent = [&](int percent) {
    PrgRun->setValue(stepAt + std::clamp(percent, 0, 100));
    // Packing reports only its percent: the window answers then too.
    QCoreApplication::processEvents();
  };
  view.stepDone = [&] { PrgRun->setValue(std::min(stepAt + 100, PrgRun->maximum())); };
  view.status = [this](const tarvelo::AnsiText& text) { RzStatusBar1->setText(StatusText(FromAnsi(text))); };
  view.cancelled = [this] { return cancelRequested_; };
  PrgRun->show();
  BtnCancelRun->show();
  BtnCancelRun->setEnabled(true);
  struct HideAfterRun {
    MainWindow* w;
    ~HideAfterRun() {
      w->PrgRun->hide();
      w->BtnCancelRun->hide();
    }
  } hide{this};
  try {
    tarvelo::pipeline::RunPipeline(request, checked, view);
  } catch (const tarvelo::pipeline::Cancelled&) {
    RzStatusBar1->setText(QCoreApplication::translate("MainWindow", "已取消") + QStringLiteral(" ") + keep);
    return false;
  } catch (const std::exception& e) {
    Fail(QStringLiteral("%1\n\n%2").arg(QString::fromStdString(e.what()), keep));
    return false;
  }
  RzStatusBar1->setText(QCoreApplication::translate("MainWindow", "结束生成"));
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

void MainWindow::BtnCreateClick(QObject*) {
  BtnCreate->setEnabled(false);
  running_ = true;
  cancelRequested_ = false;
  focusAfterRequest_ = nullptr;
  try {
    CreateInstaller();
  } catch (const std::exception& e) {
    Fail(FromAnsi(e.what()));
  }
  running_ = false;
  BtnCreate->setEnabled(true);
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
    BtnCreate->setFocus(Qt::OtherFocusReason);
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
    Edt7zfilename->setFocus(Qt::ActiveWindowFocusReason);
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

void MainWindow::BtnSetSilenceInstClick(QObject*) {
  CbxDisplay->setChecked(false);
  CbxGuiFlag_128->setChecked(false);
}

void MainWindow::BtnAboutClick(QObject*) { Windows().about->exec(); }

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

void MainWindow::SpeedButton1Click(QObject*) {
  const QString path = RunFileDialog(OpenDialog1);
  if (path.isEmpty()) return;
  Edt7zfilename->setText(path);
  EdtSfxFile->setText(ProposeSfxFile(path));
}

void MainWindow::SpeedButton2Click(QObject*) {
  const QString path = RunFileDialog(SaveDialog1);
  if (!path.isEmpty()) EdtSfxFile->setText(path);
}

void MainWindow::EdtIconFileNameButtonClick(QObject*) {
  const QString path = RunFileDialog(OpenDialog2);
  if (!path.isEmpty()) EdtIconFileName->setText(path);
}

void MainWindow::EdtResHackerExeFileButtonClick(QObject*) {
  const QString path = RunFileDialog(OpenDialog3);
  if (!path.isEmpty()) EdtResHackerExeFile->setText(path);
}

// ---- drops: only the first path counts

void MainWindow::JvDragDrop7zfilenameDrop(QObject*, const QPoint&, const QStringList& Value) {
  Edt7zfilename->setText(Value.value(0));
  EdtSfxFile->setText(ProposeSfxFile(Value.value(0)));
}

void MainWindow::JvDragDropIconFileDrop(QObject*, const QPoint&, const QStringList& Value) {
  EdtIconFileName->setText(Value.value(0));
}

void MainWindow::JvDragDropResHackDrop(QObject*, const QPoint&, const QStringList& Value) {
  EdtResHackerExeFile->setText(Value.value(0));
}
