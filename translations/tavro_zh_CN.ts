<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>TAVRO %1
</source>
        <translation>TAVRO %1
</translation>
    </message>
    <message>
        <source>Copyright (c) 2026 Kelma</source>
        <translation>版权所有 (c) 2026 Kelma</translation>
    </message>
    <message>
        <source>All rights reserved.
</source>
        <translation>保留所有权利。
</translation>
    </message>
    <message>
        <source>https://www.kelma.example
</source>
        <translation>https://www.kelma.example
</translation>
    </message>
</context>
<context>
    <name>CheckNetworkThread</name>
    <message>
        <source>http://%1:%2%3</source>
        <translation>http://%1:%2%3</translation>
    </message>
    <message>
        <source>{&quot;cmd&quot;: &quot;10&quot;,&quot;data&quot;:[],&quot;len&quot;: 0,&quot;result&quot;: &quot;255&quot;,&quot;user&quot;: &quot;admin&quot;}</source>
        <translation>{&quot;cmd&quot;: &quot;10&quot;,&quot;data&quot;:[],&quot;len&quot;: 0,&quot;result&quot;: &quot;255&quot;,&quot;user&quot;: &quot;admin&quot;}</translation>
    </message>
</context>
<context>
    <name>ChipsWidget</name>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>Burn</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>The settings of %1 cannot be written to the board yet.</source>
        <translation>%1 的设置暂时无法写入评估板。</translation>
    </message>
    <message>
        <source> is failed,please try again later！</source>
        <translation>失败，请稍后再试！</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>DbOperator</name>
    <message>
        <source>the file does not exist or cannot be opened for writing</source>
        <translation>the file does not exist or cannot be opened for writing</translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>please save data config file</source>
        <translation>请保存配置数据文件</translation>
    </message>
    <message>
        <source>.sbin(*.sbin)</source>
        <translation>.sbin(*.sbin)</translation>
    </message>
    <message>
        <source>.h(*.h)</source>
        <translation>.h(*.h)</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Do you want to open %1</source>
        <translation>是否打开 %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
</context>
<context>
    <name>HttpManager</name>
    <message>
        <source>The server did not answer in time</source>
        <translation>服务器未及时响应</translation>
    </message>
    <message>
        <source>The transfer was cancelled</source>
        <translation>传输已取消</translation>
    </message>
    <message>
        <source>The download could not be written to disk</source>
        <translation>无法将下载内容写入磁盘</translation>
    </message>
    <message>
        <source>Please check the network</source>
        <translation>请检查网络</translation>
    </message>
    <message>
        <source>The download folder %1 cannot be created</source>
        <translation>无法创建下载文件夹 %1</translation>
    </message>
    <message>
        <source>The download folder %1 cannot be emptied</source>
        <translation>无法清空下载文件夹 %1</translation>
    </message>
    <message>
        <source>The server sent no usable file name</source>
        <translation>服务器未提供可用的文件名</translation>
    </message>
    <message>
        <source>The download could not be renamed to %1</source>
        <translation>无法将下载的文件重命名为 %1</translation>
    </message>
</context>
<context>
    <name>KQ3530A</name>
    <message>
        <source>Preamble</source>
        <translation>前导码</translation>
    </message>
    <message>
        <source>Syncword</source>
        <translation>同步字</translation>
    </message>
    <message>
        <source>Payload</source>
        <translation>有效载荷</translation>
    </message>
    <message>
        <source>Uart Tx</source>
        <translation>Uart Tx</translation>
    </message>
</context>
<context>
    <name>ListWidget</name>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>TRx</source>
        <translation>TRx</translation>
    </message>
    <message>
        <source>Tx</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source>Rx</source>
        <translation>Rx</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>TAVRO (Transceiver Adjustment Via Register Operations)</source>
        <translation>TAVRO（通过寄存器操作调校收发器）</translation>
    </message>
    <message>
        <source> Part Number</source>
        <translation> 型号</translation>
    </message>
    <message>
        <source> Function</source>
        <translation> 功能</translation>
    </message>
    <message>
        <source> Band</source>
        <translation> 频段</translation>
    </message>
    <message>
        <source> Modulation</source>
        <translation> 调制方式</translation>
    </message>
    <message>
        <source> Data Rate</source>
        <translation> 数据速率</translation>
    </message>
    <message>
        <source> Package</source>
        <translation> 封装</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please select a chip</source>
        <translation>请选择一款芯片</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>TAVRO (%1)</source>
        <translation>TAVRO (%1)</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Select Chips</source>
        <translation>选择芯片</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Register Table</source>
        <translation>寄存器表</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
    <message>
        <source>Data Update</source>
        <translation>数据更新</translation>
    </message>
    <message>
        <source>Check For Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Are you sure to exit</source>
        <translation>确定要退出吗</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Auto Connect</source>
        <translation>自动连接</translation>
    </message>
    <message>
        <source>Connect %1 is failed, please try again later!</source>
        <translation>连接 %1 失败，请稍后再试！</translation>
    </message>
</context>
<context>
    <name>PrintWidget</name>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>welcome TAVRO system！
</source>
        <translation>欢迎使用 TAVRO 系统！
</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>RegisterDialog</name>
    <message>
        <source>注：双击表格单元为读取所有寄存器，单击表格单元为更新至右边内容</source>
        <translation>注：双击表格单元为读取所有寄存器，单击表格单元为更新至右边内容</translation>
    </message>
    <message>
        <source>TAVRO (%1)</source>
        <translation>TAVRO (%1)</translation>
    </message>
    <message>
        <source>Hex:</source>
        <translation>十六进制：</translation>
    </message>
    <message>
        <source>Bit:</source>
        <translation>位：</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Tips:</source>
        <translation>提示：</translation>
    </message>
    <message>
        <source>Reg%1 read value is failed: 
</source>
        <translation>寄存器 %1 读取失败：
</translation>
    </message>
    <message>
        <source>Reg%1 write value is failed: 
</source>
        <translation>寄存器 %1 写入失败：
</translation>
    </message>
    <message>
        <source>Reg query value is failed: 
</source>
        <translation>寄存器查询失败：
</translation>
    </message>
    <message>
        <source>Double-click a cell to read all registers; click a cell to copy its value to the right-hand side.</source>
        <translation>双击表格单元为读取所有寄存器，单击表格单元为更新至右边内容</translation>
    </message>
</context>
<context>
    <name>StartOptions</name>
    <message>
        <source>Configures radio transceiver chips and writes their registers to an evaluation board.</source>
        <translation>配置无线收发器芯片，并将其寄存器写入评估板。</translation>
    </message>
    <message>
        <source>Opens the main window for the chip with this part number instead of the chip list.</source>
        <translation>直接打开该型号芯片的主窗口，而不是芯片列表。</translation>
    </message>
    <message>
        <source>part number</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Shows the program in this language: en or zh_CN (default: the language setting, else the system&apos;s).</source>
        <translation>以该语言显示程序：en 或 zh_CN（默认：语言设置，否则为系统语言）。</translation>
    </message>
    <message>
        <source>language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>A settings file to open.</source>
        <translation>要打开的设置文件。</translation>
    </message>
    <message>
        <source>The program has no texts in the language &quot;%1&quot;; it knows en and zh_CN.</source>
        <translation>程序没有“%1”语言的文本；可用的语言为 en 和 zh_CN。</translation>
    </message>
    <message>
        <source>The option --chip needs a part number.</source>
        <translation>选项 --chip 需要一个芯片型号。</translation>
    </message>
    <message>
        <source>Only one settings file can be opened at a time.</source>
        <translation>一次只能打开一个设置文件。</translation>
    </message>
</context>
<context>
    <name>UpdateDataDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>The data file was not installed: %1</source>
        <translation>数据文件未安装：%1</translation>
    </message>
    <message>
        <source>Download completed</source>
        <translation>下载完成</translation>
    </message>
    <message>
        <source>The new data file is installed and is used from the next start of the program.</source>
        <translation>新的数据文件已安装，将在程序下次启动时使用。</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Current version : </source>
        <translation>当前版本：</translation>
    </message>
    <message>
        <source>Newest  Version : </source>
        <translation>最新版本：</translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation>正在检查...</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>正在下载</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>the updater does not take a package named %1</source>
        <translation>更新程序不接受名为 %1 的更新包</translation>
    </message>
    <message>
        <source>The package was refused: %1</source>
        <translation>更新包被拒绝：%1</translation>
    </message>
    <message>
        <source>Download completed</source>
        <translation>下载完成</translation>
    </message>
    <message>
        <source>Decompressing</source>
        <translation>正在解压</translation>
    </message>
    <message>
        <source>The updater could not be started</source>
        <translation>无法启动更新程序</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you interrupt the update and exit</source>
        <translation>确定要中断更新并退出吗</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The chip catalogue cannot be read: %1</source>
        <translation>无法读取芯片目录：%1</translation>
    </message>
    <message>
        <source>There is no chip &quot;%1&quot; in the catalogue. Known chips: %2</source>
        <translation>芯片目录中没有“%1”。已知芯片：%2</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read.</source>
        <translation>无法读取设置文件 %1。</translation>
    </message>
    <message>
        <source>See tavro --help.</source>
        <translation>请参阅 tavro --help。</translation>
    </message>
</context>
</TS>
