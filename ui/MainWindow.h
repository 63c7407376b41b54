#pragma once
// The main window: every value of an installer, the create command, the
// silent-installation button, the About button, the file dialogs and the
// three file drop targets.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>
#include <string>

#include "config/InstallerSettings.h"
#include "ui/Widgets.h"

// The build request's types; their headers are included before Qt's, whose
// `slots` keyword would break a member of that name.
namespace tarvelo::pipeline {
struct BuildRequest;
struct Problem;
class Problems;
}  // namespace tarvelo::pipeline

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Event handlers; the sender is not used.
  void SpeedButton1Click(QObject* Sender);
  void SpeedButton2Click(QObject* Sender);
  void BtnCreateClick(QObject* Sender);
  void FormCreate(QObject* Sender);
  void EdtIconFileNameButtonClick(QObject* Sender);
  void JvDragDrop7zfilenameDrop(QObject* Sender, const QPoint& Pos, const QStringList& Value);
  void JvDragDropIconFileDrop(QObject* Sender, const QPoint& Pos, const QStringList& Value);
  void BtnAboutClick(QObject* Sender);
  void BtnSetSilenceInstClick(QObject* Sender);
  void JvDragDropResHackDrop(QObject* Sender, const QPoint& Pos, const QStringList& Value);
  void EdtResHackerExeFileButtonClick(QObject* Sender);

  // The archive path with ".exe" in place of its last three characters; a
  // folder's path with ".exe" added.
  static QString ProposeSfxFile(const QString& archive);

  // The project file: the JSON tarvelo-cli --settings reads. Opening fills
  // every control; false (and said so) when the file cannot be read.
  bool OpenProject(const QString& path);
  // Writes the controls beside the file and renames; false (and said so) on failure.
  bool SaveProject(const QString& path);
  // The controls as the project file's text.
  std::string ProjectText() const;
  QString ProjectPath() const { return projectPath_; }
  // The most recent project first.
  static QStringList RecentProjects();

  // The controls read into a new record. Texts go to the ANSI code page; a
  // path that the code page cannot hold throws, so that no file by another
  // name is ever written.
  tarvelo::InstallerSettings ReadSettings() const;

  // The controls as a build request, in the window's language.
  tarvelo::pipeline::BuildRequest ReadRequest() const;

  // What the one error box says of a request the pre-flight refused: every
  // problem, numbered when there are several.
  static QString ProblemText(const tarvelo::pipeline::Problems& problems);
  // The control of the field a problem is about; null for none.
  QWidget* FieldOf(const tarvelo::pipeline::Problem& problem) const;

  // Controls. Top level.
  QGroupBox* RzGroupBox1;
  tarvelo::ui::PageControl* RzPageControl1;
  tarvelo::ui::BitmapButton* BtnCreate;
  tarvelo::ui::StatusLine* RzStatusBar1;
  tarvelo::ui::BitmapButton* BtnAbout;
  tarvelo::ui::BitmapButton* BtnSetSilenceInst;
  tarvelo::ui::LinkLabel* RzURLLabel1;
  // RzGroupBox1
  QLabel* Label1;
  tarvelo::ui::ButtonEdit* Edt7zfilename;
  QLabel* Label3;
  tarvelo::ui::ButtonEdit* EdtSfxFile;
  // TabSheet1
  QWidget* TabSheet1;
  QLabel* Label2;
  QComboBox* EdtExtractDir;
  QCheckBox* CbxDisplay;
  QCheckBox* CbxSelfDelete;
  QLabel* TeLabel15;
  tarvelo::ui::Memo* MemoRunProgram;
  QGroupBox* RzGroupBox2;
  QLabel* RzLabel5;
  tarvelo::ui::NumericEdit* SEdtExtractDlgWidth;
  QLabel* RzLabel6;
  tarvelo::ui::NumericEdit* SEdtPathDlgWidth;
  QCheckBox* CbxGuiFlag_1;
  QCheckBox* CbxGuiFlag_2;
  QCheckBox* CbxGuiFlag_4;
  QCheckBox* CbxGuiFlag_8;
  QCheckBox* CbxGuiFlag_16;
  QCheckBox* CbxGuiFlag_32;
  QCheckBox* CbxGuiFlag_128;
  // TabSheet2
  QWidget* TabSheet2;
  QLineEdit* EdtTitle;
  QLineEdit* EdtBeginPrompt;
  QLineEdit* EdtExtractPathTitle;
  QLineEdit* EdtExtractPathText;
  QLineEdit* EdtExtractTitle;
  QLineEdit* EdtExtractDialogText;
  QLineEdit* EdtExtractDialogCancelText;
  QLineEdit* EdtCancelPrompt;
  QLineEdit* EdtErrorTitle;
  QLineEdit* EdtFinishMessage;
  QLineEdit* EdtHelpMessage;
  // TabSheet3
  QWidget* TabSheet3;
  QGroupBox* RzGroupBox3;
  QLabel* RzLabel15;
  tarvelo::ui::ButtonEdit* EdtIconFileName;
  QLabel* RzLabel42;
  tarvelo::ui::ButtonEdit* EdtResHackerExeFile;
  tarvelo::ui::PageControl* tabsheet9;
  // The languages page: which of the module's languages the installer carries.
  QWidget* TabSheetLanguages;
  QLabel* LblLanguages;
  QComboBox* CombxLanguages;
  // The five shortcut pages (TabSheet4 to TabSheet8), index = slot - 1.
  struct ShortcutPage {
    QWidget* TabSheet;
    QGroupBox* RzGroupBox;
    QComboBox* CbxDestDirTYpe;
    QCheckBox* CbxDestDirIsAllUser;
    QComboBox* CombxSrcFile;
    QLineEdit* EdtCmdLine;
    QLineEdit* EdtDestSubDir;
    QLineEdit* EdtDesc;
    QLineEdit* EdtName;
    QLineEdit* EdtWorkDir;
  };
  std::array<ShortcutPage, tarvelo::kShortcutSlotCount> Shortcut{};

  // Shown over the status line while a request runs, whichever page is open.
  QProgressBar* PrgRun;
  QPushButton* BtnCancelRun;
  // TabSheetProject: the project file and the version information.
  QWidget* TabSheetProject;
  QLabel* LblProjectFile;
  QLineEdit* EdtProjectFile;
  QPushButton* BtnOpenProject;
  QPushButton* BtnSaveProject;
  QPushButton* BtnSaveProjectAs;
  QPushButton* BtnChooseFolder;  // a folder to pack, in the archive field
  QLabel* LblRecentProjects;
  QListWidget* LstRecentProjects;
  QGroupBox* GrpVersion;
  // One per version field, in the CLI's order.
  std::array<QLineEdit*, 7> EdtVersion{};

  // TabSheetSigning: the certificate, its password file (never the password) and the time-stamp authorities.
  QWidget* TabSheetSigning;
  tarvelo::ui::ButtonEdit* EdtSignPkcs12;
  tarvelo::ui::ButtonEdit* EdtSignPasswordFile;
  tarvelo::ui::Memo* MemoTimestampUrls;

  // The four file dialogs.
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QFileDialog* OpenDialog2;
  QFileDialog* OpenDialog3;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Runs a dialog from its remembered file name; the chosen path, or an
  // empty string when the user does not accept.
  QString RunFileDialog(QFileDialog* dialog);
  // Every control from tables, then the tab chain, the dialogs and the handlers.
  void BuildControls();
  void BuildFrame();
  void BuildBasicPage();
  void BuildTextPage();
  void BuildOtherPage();
  void BuildLanguagePage();
  void BuildTabChain();
  void BuildDialogs();
  void ConnectHandlers();
  void BuildProjectPage();
  void OpenProjectClick();
  void ChooseFolderClick();
  bool SaveProjectClick(bool choose);
  // The controls set from a project's records.
  void ShowProject(const tarvelo::InstallerSettings& s);
  // The title: the project's name, marked while the controls differ from the file.
  void UpdateTitle();
  void Remember(const QString& path);
  void ShowRecent();
  // False when the output exists and the user does not want it replaced.
  bool MayReplace(const QString& output);
  // The create command's steps; false when one failed (and said so).
  bool CreateInstaller();
  // The status line says the request failed; the error box says why.
  void Fail(const QString& text);
  // Shows the field's page and puts the focus on it.
  void FocusField(QWidget* field);

  // Tab and Shift+Tab go through this list (Qt's own chain cannot hold a page
  // control's tabs between two controls outside it).
  QList<QWidget*> tabChain_;
  bool running_ = false;
  bool cancelRequested_ = false;
  // The outputs the user agreed to replace in this session: asked once each.
  QSet<QString> replaceAgreed_;
  bool closeAfterRequest_ = false;
  QWidget* focusAfterRequest_ = nullptr;  // the field of the first problem of a refused request
  bool placed_ = false;
  // The open project: its path, the text last read or written, and what the
  // window has no control for (the packing level, unknown keys).
  QString projectPath_;
  std::string savedText_;
  int projectLevel_;
  std::string unknownKeys_ = "{}";
};
