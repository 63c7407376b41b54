#include "ui/CodeFrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "config/CodePage.h"
#include "config/Defaults.h"
#include "output/Assembly.h"
#include "output/IconStep.h"
#include "output/InstallerCheck.h"
#include "sfx/core/BlockFormat.h"
#include "ui/Application.h"
#include "ui/ABOUT.h"
#include "ui/Artwork.h"
#include "ui/CodeFrmFinish.h"
#include "ui/Forms.h"

using namespace tarvelo::ui;
using tarvelo::AnsiCodePage;

TFrmMain* FrmMain = nullptr;

namespace {

const char* const kRememberedName = "tarveloFileName";

QString FromUtf8Const(const char* s) { return QString::fromUtf8(s); }

// Plain texts: a character the code page lacks becomes "?", as an ANSI
// control would show it.
std::string AnsiText(const QString& s) { return AnsiCodePage().FromUtf8Lossy(s.toStdString()); }
// Paths: exact or not at all.
std::string AnsiPath(const QString& s) { return AnsiCodePage().FromUtf8(s.toStdString()); }

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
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

}  // namespace

TFrmMain::TFrmMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmMain"));
  SetupFormWindow(this, QStringLiteral("Tarvelo"), QSize(483, 464));
  BuildControls();
  FormCreate(this);
}

void TFrmMain::BuildControls() {
  // ---- top level
  RzGroupBox1 = Place(new GroupBox(QStringLiteral("基本设置"), this), QStringLiteral("RzGroupBox1"), 10, 8, 463, 73);
  RzPageControl1 = Place(new PageControl(this), QStringLiteral("RzPageControl1"), 10, 86, 464, 322);
  BtnSetSilenceInst = Place(new BitmapButton(QStringLiteral("设定静默安装\u3000"), GlyphStrip(Glyph::SilentNote), this),
                            QStringLiteral("BtnSetSilenceInst"), 152, 414, 127, 25);
  BtnAbout = Place(new BitmapButton(QStringLiteral("关于"), GlyphStrip(Glyph::Info), this), QStringLiteral("BtnAbout"),
                   290, 414, 75, 25);
  BtnCreate = Place(new BitmapButton(QStringLiteral("开始创建"), GlyphStrip(Glyph::ArrowRight), this),
                    QStringLiteral("BtnCreate"), 369, 414, 96, 25);
  RzURLLabel1 = Place(new LinkLabel(QStringLiteral("意见反馈"), QUrl(QString::fromLatin1(kFeedbackUrl)), this),
                      QStringLiteral("RzURLLabel1"), 10, 420, 126, 24);
  RzURLLabel1->setRaised(true);
  RzStatusBar1 = Place(new StatusLine(this), QStringLiteral("RzStatusBar1"), 0, 445, 483, 19);

  // ---- RzGroupBox1
  Label1 = MakeLabel(RzGroupBox1, "Label1", 11, 20, QStringLiteral("7z压缩文件:"));
  Edt7zfilename = Place(new ButtonEdit(RzGroupBox1), QStringLiteral("Edt7zfilename"), 82, 15, 367, 20);
  Label3 = MakeLabel(RzGroupBox1, "Label3", 11, 45, QStringLiteral("自解压文件:"));
  EdtSfxFile = Place(new ButtonEdit(RzGroupBox1), QStringLiteral("EdtSfxFile"), 82, 40, 367, 20);

  // ---- TabSheet1
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  Label2 = MakeLabel(TabSheet1, "Label2", 9, 12, QStringLiteral("解压目录:"));
  EdtExtractDir = MakeEditableCombo(TabSheet1, QStringLiteral("EdtExtractDir"), 68, 8, 380, 20,
                                    {QStringLiteral("%SYSTEMDRIVE%\\"), QStringLiteral("%PROGRAMFILES%\\")});
  EdtExtractDir->setToolTip(QStringLiteral("此处如果不填，程序会解压到一个临时目录，然后执行下面框里的程序"));
  const QString silentHint = QStringLiteral("把\u201C显示详细解压过程\u201D和\u201C显示路径选择对话框\u201D都去掉勾选\uFF0C\n"
                                            "然后清空\u201C开始提示信息\u201D中的内容\uFF0C方可实现完全静默安装\u3002");
  CbxDisplay = MakeCheck(TabSheet1, QStringLiteral("CbxDisplay"), 9, 34, 115, 17, QStringLiteral("显示详细解压过程"), true);
  CbxDisplay->setToolTip(silentHint);
  CbxSelfDelete = MakeCheck(TabSheet1, QStringLiteral("CbxSelfDelete"), 207, 34, 180, 17,
                            QStringLiteral("安装后自动删除安装程序本身"), false);
  TeLabel15 = MakeLabel(TabSheet1, "TeLabel15", 9, 57, QStringLiteral("安装后执行程序(多个程序请用回车分隔):"));
  MemoRunProgram = Place(new Memo(TabSheet1), QStringLiteral("MemoRunProgram"), 10, 75, 438, 70);
  RzGroupBox2 = Place(new GroupBox(QStringLiteral("界面"), TabSheet1), QStringLiteral("RzGroupBox2"), 9, 151, 438, 138);
  RzLabel5 = MakeLabel(RzGroupBox2, "RzLabel5", 12, 20, QStringLiteral("解压对话框宽度:"));
  SEdtExtractDlgWidth = Place(new NumericEdit(RzGroupBox2), QStringLiteral("SEdtExtractDlgWidth"), 105, 16, 65, 20);
  RzLabel6 = MakeLabel(RzGroupBox2, "RzLabel6", 235, 20, QStringLiteral("路径对话框宽度:"));
  SEdtPathDlgWidth = Place(new NumericEdit(RzGroupBox2), QStringLiteral("SEdtPathDlgWidth"), 328, 16, 65, 20);
  CbxGuiFlag_4 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_4"), 12, 44, 189, 17,
                           QStringLiteral("进度条下面显示百分比"), true);
  CbxGuiFlag_16 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_16"), 235, 44, 178, 17,
                            QStringLiteral("进度条下面的百分比用粗体字"), true);
  CbxGuiFlag_2 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_2"), 12, 67, 189, 17,
                           QStringLiteral("标题栏不显示解压百分比"), true);
  CbxGuiFlag_32 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_32"), 235, 67, 178, 17,
                            QStringLiteral("解压对话框显示图标"), true);
  CbxGuiFlag_8 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_8"), 12, 90, 115, 17, QStringLiteral("使用XP风格"), true);
  CbxGuiFlag_128 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_128"), 235, 90, 150, 17,
                             QStringLiteral("显示路径选择对话框"), true);
  CbxGuiFlag_128->setToolTip(silentHint);
  CbxGuiFlag_1 = MakeCheck(RzGroupBox2, QStringLiteral("CbxGuiFlag_1"), 12, 115, 247, 17,
                           QStringLiteral("标题栏百分比显示在右边(默认显示在左边)"), true);
  RzPageControl1->addTab(TabSheet1, QStringLiteral("基本设置"));

  // ---- TabSheet2: eleven rows of a label and an edit
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  struct Row {
    int top;
    const char* label;
    const char* labelText;
    QLineEdit** edit;
    const char* editName;
    QString text;
  };
  const Row rows[] = {
      {9, "RzLabel2", "提示对话框标题:", &EdtTitle, "EdtTitle", FromUtf8Const(tarvelo::defaults::kTitle)},
      {35, "RzLabel3", "开始提示信息:", &EdtBeginPrompt, "EdtBeginPrompt",
       FromUtf8Const(tarvelo::defaults::kBeginPrompt)},
      {61, "TeLabel5", "解压路径标题:", &EdtExtractPathTitle, "EdtExtractPathTitle",
       FromUtf8Const(tarvelo::defaults::kExtractPathTitle)},
      {88, "RzLabel4", "解压路径提示:", &EdtExtractPathText, "EdtExtractPathText",
       FromUtf8Const(tarvelo::defaults::kExtractPathText)},
      {114, "TeLabel2", "解压对话框标题:", &EdtExtractTitle, "EdtExtractTitle",
       FromUtf8Const(tarvelo::defaults::kExtractTitle)},
      {141, "TeLabel6", "解压对话框文字:", &EdtExtractDialogText, "EdtExtractDialogText",
       FromUtf8Const(tarvelo::defaults::kExtractDialogText)},
      {167, "TeLabel7", "解压对话框取消:", &EdtExtractDialogCancelText, "EdtExtractDialogCancelText", {}},
      {193, "TeLabel8", "取消提示信息:", &EdtCancelPrompt, "EdtCancelPrompt", {}},
      {220, "TeLabel9", "出错对话框标题:", &EdtErrorTitle, "EdtErrorTitle", {}},
      {246, "TeLabel10", "安装结束提示:", &EdtFinishMessage, "EdtFinishMessage", {}},
      {273, "TeLabel11", "帮助提示信息:", &EdtHelpMessage, "EdtHelpMessage", {}},
  };
  for (const Row& r : rows) {
    MakeLabel(TabSheet2, r.label, 15, r.top + 4, QString::fromUtf8(r.labelText));
    *r.edit = MakeEdit(TabSheet2, QString::fromLatin1(r.editName), 108, r.top, 336, 20, r.text);
  }
  RzPageControl1->addTab(TabSheet2, QStringLiteral("文本显示设置"));

  // ---- TabSheet3
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  RzGroupBox3 = Place(new GroupBox(QStringLiteral("自定义图标"), TabSheet3), QStringLiteral("RzGroupBox3"), 10, 3, 437, 62);
  RzLabel15 = MakeLabel(RzGroupBox3, "RzLabel15", 11, 17, QStringLiteral("选择 Icon 图标文件:"));
  EdtIconFileName = Place(new ButtonEdit(RzGroupBox3), QStringLiteral("EdtIconFileName"), 130, 13, 295, 20);
  RzLabel42 = MakeLabel(RzGroupBox3, "RzLabel42", 11, 40, QStringLiteral("用自己的 ResHacker:"));
  EdtResHackerExeFile = Place(new ButtonEdit(RzGroupBox3), QStringLiteral("EdtResHackerExeFile"), 130, 37, 295, 20);
  // Left empty, the carried editor is used: show where it is (or will be) unpacked.
  try {
    EdtResHackerExeFile->setPlaceholderText(QString::fromStdString(AnsiCodePage().ToUtf8(tarvelo::DefaultEditorPath())));
  } catch (const std::exception&) {
  }
  tabsheet9 = Place(new PageControl(TabSheet3), QStringLiteral("tabsheet9"), 10, 71, 440, 222);

  const char* const labelNames[5][7] = {
      {"RzLabel1", "RzLabel7", "RzLabel8", "RzLabel9", "RzLabel10", "RzLabel11", "RzLabel12"},
      {"RzLabel13", "RzLabel14", "RzLabel16", "RzLabel17", "RzLabel18", "RzLabel19", "RzLabel20"},
      {"RzLabel21", "RzLabel22", "RzLabel23", "RzLabel24", "RzLabel25", "RzLabel26", "RzLabel27"},
      {"RzLabel28", "RzLabel29", "RzLabel30", "RzLabel31", "RzLabel32", "RzLabel33", "RzLabel34"},
      {"RzLabel35", "RzLabel36", "RzLabel37", "RzLabel38", "RzLabel39", "RzLabel40", "RzLabel41"},
  };
  struct LabelPlace {
    int x, y;
    const char* text;
  };
  const LabelPlace labels[7] = {{11, 28, "目标目录:"}, {11, 54, "原文件:"}, {11, 83, "命令行参数:"}, {250, 28, "子目录:"},
                                {11, 109, "描述:"},    {11, 136, "名称:"},   {11, 164, "工作目录:"}};
  const QString percentTHint = QStringLiteral("%T代表安装目录");
  for (std::size_t i = 0; i < Shortcut.size(); ++i) {
    const QString n = QString::number(i + 1);
    ShortcutPage& s = Shortcut[i];
    s.TabSheet = new QWidget;
    s.TabSheet->setObjectName(QStringLiteral("TabSheet") + QString::number(i + 4));
    s.RzGroupBox = Place(new GroupBox(s.TabSheet), QStringLiteral("RzGroupBox") + QString::number(i + 4), 14, 5, 407, 192);
    for (int k = 0; k < 7; ++k)
      MakeLabel(s.RzGroupBox, labelNames[i][k], labels[k].x, labels[k].y, QString::fromUtf8(labels[k].text));
    s.CbxDestDirTYpe = Place(new DropDownList(s.RzGroupBox), QStringLiteral("CbxDestDirTYpe") + n, 70, 24, 93, 20);
    s.CbxDestDirTYpe->addItems({QStringLiteral("桌面"), QStringLiteral("开始菜单"), QStringLiteral("开始程序菜单"),
                                QStringLiteral("开始菜单启动项")});
    s.CbxDestDirTYpe->setCurrentIndex(0);
    s.CbxDestDirIsAllUser = MakeCheck(s.RzGroupBox, QStringLiteral("CbxDestDirIsAllUser") + n, 173, 26, 70, 17,
                                      QStringLiteral("所有用户"), false);
    s.CombxSrcFile = MakeEditableCombo(s.RzGroupBox, QStringLiteral("CombxSrcFile") + n, 80, 50, 313, 20,
                                       {QStringLiteral("%T\\")});
    s.CombxSrcFile->setToolTip(percentTHint);
    s.EdtCmdLine = MakeEdit(s.RzGroupBox, QStringLiteral("EdtCmdLine") + n, 80, 79, 313, 20);
    s.EdtDestSubDir = MakeEdit(s.RzGroupBox, QStringLiteral("EdtDestSubDir") + n, 297, 24, 96, 20);
    s.EdtDesc = MakeEdit(s.RzGroupBox, QStringLiteral("EdtDesc") + n, 80, 105, 313, 20);
    s.EdtName = MakeEdit(s.RzGroupBox, QStringLiteral("EdtName") + n, 80, 132, 313, 20);
    s.EdtWorkDir = MakeEdit(s.RzGroupBox, QStringLiteral("EdtWorkDir") + n, 80, 159, 313, 20);
    s.EdtWorkDir->setToolTip(percentTHint);
    tabsheet9->addTab(s.TabSheet, QStringLiteral("快捷方式") + n);
  }
  RzPageControl1->addTab(TabSheet3, QStringLiteral("其它设置"));
  // The form description leaves the third page selected; FormCreate turns
  // to the first.
  RzPageControl1->setCurrentIndex(2);

  // ---- tab order, each parent's controls in turn
  // A page control's tabs take the focus before its page's controls.
  QList<QWidget*> chain = {Edt7zfilename, EdtSfxFile, RzPageControl1->tabBar(), MemoRunProgram, EdtExtractDir, CbxDisplay, CbxSelfDelete,
                           CbxGuiFlag_1, CbxGuiFlag_2, CbxGuiFlag_4, CbxGuiFlag_8, CbxGuiFlag_16, CbxGuiFlag_32,
                           CbxGuiFlag_128, SEdtExtractDlgWidth, SEdtPathDlgWidth, EdtTitle, EdtBeginPrompt,
                           EdtExtractPathText, EdtExtractPathTitle, EdtExtractTitle, EdtExtractDialogText,
                           EdtExtractDialogCancelText, EdtCancelPrompt, EdtErrorTitle, EdtFinishMessage,
                           EdtHelpMessage, EdtIconFileName, EdtResHackerExeFile, tabsheet9->tabBar()};
  for (const ShortcutPage& s : Shortcut)
    chain << s.CbxDestDirTYpe << s.CbxDestDirIsAllUser << s.CombxSrcFile << s.EdtCmdLine << s.EdtDestSubDir
          << s.EdtDesc << s.EdtName << s.EdtWorkDir;
  chain << BtnCreate << BtnAbout << BtnSetSilenceInst;
  for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  tabChain_ = chain;

  // ---- file dialogs
  OpenDialog1 = MakeFileDialog(this, "OpenDialog1", Filter(QStringLiteral("7z 文件"), QStringLiteral("*.7z")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
  SaveDialog1 = MakeFileDialog(this, "SaveDialog1", Filter(QStringLiteral("7z SFX 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptSave, QFileDialog::AnyFile, QDir::home().filePath(QStringLiteral("Test")));
  OpenDialog2 = MakeFileDialog(this, "OpenDialog2", Filter(QStringLiteral("图标文件 "), QStringLiteral("*.ico")),
                               QFileDialog::AcceptOpen, QFileDialog::AnyFile, {});
  OpenDialog3 = MakeFileDialog(this, "OpenDialog3", Filter(QStringLiteral("EXE 文件"), QStringLiteral("*.exe")),
                               QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});

  // ---- drops: only the three path fields take files; no control takes text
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

  // ---- handlers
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
}

void TFrmMain::FormCreate(QObject*) {
  RzPageControl1->setCurrentIndex(0);
  tabsheet9->setCurrentIndex(0);
}

// ---- reading the controls

tarvelo::InstallerSettings TFrmMain::ReadSettings() const {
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
  return s;
}

// ---- the create command

void TFrmMain::BtnCreateClick(QObject*) {
  BtnCreate->setEnabled(false);
  running_ = true;
  try {
    const tarvelo::InstallerSettings settings = ReadSettings();
    // An installer the module could never run is refused before the output
    // is touched; an archive that cannot be opened stays the assembly's own
    // silent failure.
    if (auto problem = tarvelo::CheckInstaller(settings);
        problem && problem->kind != tarvelo::InstallerProblem::Kind::ArchiveUnreadable) {
      if (auto* app = qobject_cast<tarvelo::ui::TApplication*>(QCoreApplication::instance()))
        app->ShowException(QString::fromStdString(AnsiCodePage().ToUtf8(problem->message)));
      throw tarvelo::ui::Abort();
    }
    tarvelo::StatusSink status = [this](const tarvelo::AnsiText& text) {
      RzStatusBar1->setText(QString::fromStdString(AnsiCodePage().ToUtf8(text)));
    };
    // Qt has no call that handles exactly one event; this one handles what is
    // pending and never blocks.
    tarvelo::UiPump pump = [] { QCoreApplication::processEvents(); };
    tarvelo::AssembleInstaller(settings, status, pump);
    tarvelo::ReplaceIcon(settings, status);
    FrmFinish->LblSfxFileName->setText(QString::fromStdString(AnsiCodePage().ToUtf8(settings.SfxFile)));
    // A window closed during the copy: the dialog closes again at once.
    if (!closeAfterRequest_) FrmFinish->exec();
  } catch (...) {
    // Failures end the request silently: the status line keeps its last text.
  }
  running_ = false;
  BtnCreate->setEnabled(true);
  if (closeAfterRequest_) {
    closeAfterRequest_ = false;
    close();
  }
}

void TFrmMain::closeEvent(QCloseEvent* e) {
  if (running_) {
    // The request runs to its end first; the window closes after it.
    closeAfterRequest_ = true;
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TFrmMain::showEvent(QShowEvent* e) {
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

bool TFrmMain::focusNextPrevChild(bool next) {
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

void TFrmMain::BtnSetSilenceInstClick(QObject*) {
  CbxDisplay->setChecked(false);
  CbxGuiFlag_128->setChecked(false);
}

void TFrmMain::BtnAboutClick(QObject*) { AboutBox->exec(); }

// ---- file choosing

QString TFrmMain::ProposeSfxFile(const QString& archive) {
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

QString TFrmMain::RunFileDialog(QFileDialog* dialog) {
  const QString remembered = dialog->property(kRememberedName).toString();
  if (!remembered.isEmpty()) {
    dialog->selectFile(remembered);
  } else {
    dialog->selectFile(QString());
  }
  dialog->selectNameFilter(dialog->nameFilters().value(0));
  if (dialog->exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
  dialog->setProperty(kRememberedName, chosen.first());
  return chosen.first();
}

void TFrmMain::SpeedButton1Click(QObject*) {
  const QString path = RunFileDialog(OpenDialog1);
  if (path.isEmpty()) return;
  Edt7zfilename->setText(path);
  EdtSfxFile->setText(ProposeSfxFile(path));
}

void TFrmMain::SpeedButton2Click(QObject*) {
  const QString path = RunFileDialog(SaveDialog1);
  if (!path.isEmpty()) EdtSfxFile->setText(path);
}

void TFrmMain::EdtIconFileNameButtonClick(QObject*) {
  const QString path = RunFileDialog(OpenDialog2);
  if (!path.isEmpty()) EdtIconFileName->setText(path);
}

void TFrmMain::EdtResHackerExeFileButtonClick(QObject*) {
  const QString path = RunFileDialog(OpenDialog3);
  if (!path.isEmpty()) EdtResHackerExeFile->setText(path);
}

// ---- drops: only the first path counts

void TFrmMain::JvDragDrop7zfilenameDrop(QObject*, const QPoint&, const QStringList& Value) {
  Edt7zfilename->setText(Value.value(0));
  EdtSfxFile->setText(ProposeSfxFile(Value.value(0)));
}

void TFrmMain::JvDragDropIconFileDrop(QObject*, const QPoint&, const QStringList& Value) {
  EdtIconFileName->setText(Value.value(0));
}

void TFrmMain::JvDragDropResHackDrop(QObject*, const QPoint&, const QStringList& Value) {
  EdtResHackerExeFile->setText(Value.value(0));
}
