<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>&#x3000;&#x3000;</source>
        <translation>  </translation>
    </message>
    <message>
        <source>Tarvelo Tamsel 修正增强版</source>
        <translation>Tarvelo Tamsel, revised and extended</translation>
    </message>
    <message>
        <source>增加了图标修改功能(直接用 ResHacker)</source>
        <translation>Icon replacement (with ResHacker)</translation>
    </message>
    <message>
        <source>把 ResHacker 嵌入程序</source>
        <translation>ResHacker built into the program</translation>
    </message>
    <message>
        <source>7z 文件和图标文件可直接拖放到界面上</source>
        <translation>7z and icon files can be dropped on it</translation>
    </message>
    <message>
        <source>增加了一些提示</source>
        <translation>More hints</translation>
    </message>
    <message>
        <source>BUG 修正，宽度可输入，快捷方式改成了5个</source>
        <translation>Bug fixes, widths typed in, 5 shortcuts</translation>
    </message>
    <message>
        <source>可自定义 ResHacker 路径</source>
        <translation>A ResHacker of your own</translation>
    </message>
    <message>
        <source>解决部分杀软的误报问题</source>
        <translation>Fewer false alarms from virus scanners</translation>
    </message>
    <message>
        <source>更换内置的自解压模块为汉化相对完善的版本</source>
        <translation>A new module with fuller Chinese texts</translation>
    </message>
    <message>
        <source>使用整合的开始提示框(合并提示说明和路径选择)</source>
        <translation>One opening dialog (prompt and folder)</translation>
    </message>
    <message>
        <source>调整部分界面布局及内容，以适应更换的模块</source>
        <translation>Layout and texts fitted to the module</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>意见反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FinishDialog</name>
    <message>
        <source>自解压文件创建完毕</source>
        <translation>Installer created</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>程序文件在：</source>
        <translation>The installer is at:</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>测试时创建的快捷方式不会出现在您的桌面和菜单上，而在 Wine 的桌面文件夹中：
%1</source>
        <translation>Shortcuts a test makes go into wine&apos;s desktop folder, not onto your desktop or menu:
%1</translation>
    </message>
    <message>
        <source>测试需要 Wine 来运行 Windows 程序。
请安装 wine64 软件包：sudo apt install wine64</source>
        <translation>Testing needs Wine to run Windows programs.
Install the wine64 package: sudo apt install wine64</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>把“显示详细解压过程”和“显示路径选择对话框”都去掉勾选，
然后清空“开始提示信息”中的内容，方可实现完全静默安装。</source>
        <translation>Untick “Show progress” and “Show the folder dialog”,
then empty “Begin prompt” for a fully silent installation.</translation>
    </message>
    <message>
        <source>%T代表安装目录</source>
        <translation>%T stands for the installation folder</translation>
    </message>
    <message>
        <source>基本设置</source>
        <translation>Basic settings</translation>
    </message>
    <message>
        <source>设定静默安装&#x3000;</source>
        <translation>Make it silent</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>开始创建</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>意见反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>7z压缩文件:</source>
        <translation>7z archive:</translation>
    </message>
    <message>
        <source>自解压文件:</source>
        <translation>Installer:</translation>
    </message>
    <message>
        <source>解压目录:</source>
        <translation>Extract to:</translation>
    </message>
    <message>
        <source>此处如果不填，程序会解压到一个临时目录，然后执行下面框里的程序</source>
        <translation>Left empty, the files go into a temporary folder and the programs below run from there</translation>
    </message>
    <message>
        <source>显示详细解压过程</source>
        <translation>Show progress</translation>
    </message>
    <message>
        <source>安装后自动删除安装程序本身</source>
        <translation>Delete the installer after</translation>
    </message>
    <message>
        <source>安装后执行程序(多个程序请用回车分隔):</source>
        <translation>Programs to run after installing (one per line):</translation>
    </message>
    <message>
        <source>界面</source>
        <translation>Look</translation>
    </message>
    <message>
        <source>解压对话框宽度:</source>
        <translation>Progress width:</translation>
    </message>
    <message>
        <source>路径对话框宽度:</source>
        <translation>Path box width:</translation>
    </message>
    <message>
        <source>进度条下面显示百分比</source>
        <translation>Percentage under the bar</translation>
    </message>
    <message>
        <source>进度条下面的百分比用粗体字</source>
        <translation>That percentage in bold</translation>
    </message>
    <message>
        <source>标题栏不显示解压百分比</source>
        <translation>No percentage in the title</translation>
    </message>
    <message>
        <source>解压对话框显示图标</source>
        <translation>Installer&apos;s icon shown</translation>
    </message>
    <message>
        <source>使用XP风格</source>
        <translation>XP visual styles</translation>
    </message>
    <message>
        <source>显示路径选择对话框</source>
        <translation>Show the folder dialog</translation>
    </message>
    <message>
        <source>标题栏百分比显示在右边(默认显示在左边)</source>
        <translation>Title percentage on the right (else left)</translation>
    </message>
    <message>
        <source>提示对话框标题:</source>
        <translation>Message title:</translation>
    </message>
    <message>
        <source>开始提示信息:</source>
        <translation>Begin prompt:</translation>
    </message>
    <message>
        <source>解压路径标题:</source>
        <translation>Path title:</translation>
    </message>
    <message>
        <source>解压路径提示:</source>
        <translation>Path prompt:</translation>
    </message>
    <message>
        <source>解压对话框标题:</source>
        <translation>Progress title:</translation>
    </message>
    <message>
        <source>解压对话框文字:</source>
        <translation>Progress text:</translation>
    </message>
    <message>
        <source>解压对话框取消:</source>
        <translation>Cancel button:</translation>
    </message>
    <message>
        <source>取消提示信息:</source>
        <translation>Cancel prompt:</translation>
    </message>
    <message>
        <source>出错对话框标题:</source>
        <translation>Error title:</translation>
    </message>
    <message>
        <source>安装结束提示:</source>
        <translation>Finish message:</translation>
    </message>
    <message>
        <source>帮助提示信息:</source>
        <translation>Help text:</translation>
    </message>
    <message>
        <source>文本显示设置</source>
        <translation>Texts</translation>
    </message>
    <message>
        <source>自定义图标</source>
        <translation>Custom icon</translation>
    </message>
    <message>
        <source>选择 Icon 图标文件:</source>
        <translation>Icon file (.ico):</translation>
    </message>
    <message>
        <source>用自己的 ResHacker:</source>
        <translation>Own ResHacker:</translation>
    </message>
    <message>
        <source>目标目录:</source>
        <translation>Place:</translation>
    </message>
    <message>
        <source>原文件:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>命令行参数:</source>
        <translation>Arguments:</translation>
    </message>
    <message>
        <source>子目录:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>描述:</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>工作目录:</source>
        <translation>Start in:</translation>
    </message>
    <message>
        <source>桌面</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>开始菜单</source>
        <translation>Start menu</translation>
    </message>
    <message>
        <source>开始程序菜单</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>开始菜单启动项</source>
        <translation>Startup</translation>
    </message>
    <message>
        <source>所有用户</source>
        <translation>For all</translation>
    </message>
    <message>
        <source>快捷方式</source>
        <translation>Shortcut </translation>
    </message>
    <message>
        <source>其它设置</source>
        <translation>Other settings</translation>
    </message>
    <message>
        <source>7z 文件</source>
        <translation>7z archives</translation>
    </message>
    <message>
        <source>7z SFX 文件</source>
        <translation>Installers</translation>
    </message>
    <message>
        <source>图标文件 </source>
        <translation>Icon files</translation>
    </message>
    <message>
        <source>EXE 文件</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>

未写入任何文件。</source>
        <translation>

No file was written.</translation>
    </message>
    <message>
        <source>创建失败</source>
        <translation>Creation failed</translation>
    </message>
    <message>
        <source>路径中有系统代码页无法表示的字符：
%1

未写入任何文件。</source>
        <translation>A path holds characters the system code page cannot represent:
%1

No file was written.</translation>
    </message>
    <message>
        <source>原有的文件保持不变。</source>
        <translation>The existing file is unchanged.</translation>
    </message>
    <message>
        <source>未写入任何文件。</source>
        <translation>No file was written.</translation>
    </message>
    <message>
        <source>结束生成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已转换</source>
        <translation>Converted </translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>开始修改图标</source>
        <translation>Changing the icon</translation>
    </message>
    <message>
        <source>发现 %1 个问题：</source>
        <translation>%1 problems were found:</translation>
    </message>
    <message>
        <source>项目文件:</source>
        <translation>Project file:</translation>
    </message>
    <message>
        <source>最近的项目:</source>
        <translation>Recent projects:</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>Version information</translation>
    </message>
    <message>
        <source>打开项目...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>保存项目</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>产品名称:</source>
        <translation>Product name:</translation>
    </message>
    <message>
        <source>产品版本:</source>
        <translation>Product version:</translation>
    </message>
    <message>
        <source>文件版本:</source>
        <translation>File version:</translation>
    </message>
    <message>
        <source>公司名称:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>文件说明:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>版权:</source>
        <translation>Copyright:</translation>
    </message>
    <message>
        <source>原始文件名:</source>
        <translation>Original file name:</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>SOURCE_DATE_EPOCH 必须是整数秒，现在是“%1”</source>
        <translation>SOURCE_DATE_EPOCH must be a whole number of seconds, found &quot;%1&quot;</translation>
    </message>
    <message>
        <source>不是文件</source>
        <translation>not a file</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>the file is too big</translation>
    </message>
    <message>
        <source>无法打开项目 %1：
%2</source>
        <translation>Cannot open the project %1:
%2</translation>
    </message>
    <message>
        <source>无法保存项目 %1：
%2</source>
        <translation>Cannot save the project %1:
%2</translation>
    </message>
    <message>
        <source>项目文件</source>
        <translation>Project files</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>未替换原有的文件</source>
        <translation>The existing file was kept</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>%1 已存在。
要替换它吗？</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>正在创建自解压文件。
要取消创建并关闭窗口吗？</source>
        <translation>The installer is being created.
Cancel it and close the window?</translation>
    </message>
    <message>
        <source>打包文件夹...</source>
        <translation>Folder...</translation>
    </message>
    <message>
        <source>选择一个文件夹代替 7z 压缩文件，创建时打包</source>
        <translation>Choose a folder instead of a 7z archive; it is packed when the installer is created</translation>
    </message>
    <message>
        <source>安装程序界面语言:</source>
        <translation>Installer languages:</translation>
    </message>
    <message>
        <source>all：全部 14 种语言（安装程序约大 16 KB）；或用逗号分隔的语言标记：en, zh-Hans, zh-Hant, ja, ko, de, fr, es, pt-BR, ru, it, pl, tr, nl。英语总会包含在内。</source>
        <translation>all: all 14 languages (the installer grows by about 16 KB); or language tags separated by commas: en, zh-Hans, zh-Hant, ja, ko, de, fr, es, pt-BR, ru, it, pl, tr, nl. English is always included.</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>证书 (PKCS#12):</source>
        <translation>PKCS#12 file:</translation>
    </message>
    <message>
        <source>密码文件:</source>
        <translation>Password file:</translation>
    </message>
    <message>
        <source>存放证书密码的文件；密码本身不会写入项目</source>
        <translation>The file that holds the certificate&apos;s password; the password itself never goes into the project</translation>
    </message>
    <message>
        <source>时间戳服务器(每行一个):</source>
        <translation>Time-stamp servers (one per line):</translation>
    </message>
    <message>
        <source>签名</source>
        <translation>Signing</translation>
    </message>
</context>
</TS>
