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
    <name>ChipDatabase</name>
    <message>
        <source>The data file cannot be read</source>
        <translation>无法读取数据文件</translation>
    </message>
    <message>
        <source>The data file is damaged</source>
        <translation>数据文件已损坏</translation>
    </message>
    <message>
        <source>The data file lacks the table %1</source>
        <translation>数据文件缺少表 %1</translation>
    </message>
    <message>
        <source>The table %1 of the data file lacks columns</source>
        <translation>数据文件的表 %1 缺少列</translation>
    </message>
    <message>
        <source>The table %1 of the data file lacks the column %2</source>
        <translation>数据文件的表 %1 缺少列 %2</translation>
    </message>
    <message>
        <source>The data file was not found</source>
        <translation>找不到数据文件</translation>
    </message>
    <message>
        <source>The data file is not an SQLite database</source>
        <translation>数据文件不是 SQLite 数据库</translation>
    </message>
    <message>
        <source>The data file cannot be opened</source>
        <translation>无法打开数据文件</translation>
    </message>
    <message>
        <source>the item links form a loop: %1</source>
        <translation>项目联动形成循环：%1</translation>
    </message>
    <message>
        <source>The data file cannot be used: %1</source>
        <translation>数据文件无法使用：%1</translation>
    </message>
</context>
<context>
    <name>ChipWidget</name>
    <message>
        <source>Writes %1</source>
        <translation>写入 %1</translation>
    </message>
    <message>
        <source>Not accepted: %1. Allowed: %2.</source>
        <translation>不被接受：%1。允许：%2。</translation>
    </message>
    <message>
        <source>Default: %1</source>
        <translation>默认值：%1</translation>
    </message>
    <message>
        <source>Reset to Default (%1)</source>
        <translation>恢复默认值（%1）</translation>
    </message>
    <message>
        <source>Register notes: %1</source>
        <translation>寄存器说明：%1</translation>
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
    <message>
        <source>%1: &quot;%2&quot; (allowed: %3)</source>
        <translation>%1：“%2”（允许：%3）</translation>
    </message>
    <message>
        <source>%1 is refused: these settings hold values the page does not accept.

%2</source>
        <translation>拒绝%1：以下设置的值不被页面接受。

%2</translation>
    </message>
    <message>
        <source>Write the settings to the board (%1, %2)</source>
        <translation>将设置写入评估板（%1、%2）</translation>
    </message>
    <message>
        <source>... and %1 more (the log lists every one)</source>
        <translation>……另有 %1 条（日志中全部列出）</translation>
    </message>
    <message>
        <source>The chip database describes the registers of %1 in rows this program cannot use, so nothing of this page is converted: &quot;Set&quot; and &quot;Export&quot; stay off until the data file is repaired or updated.
%2</source>
        <translation>芯片数据库中描述 %1 寄存器的若干行无法被本程序使用，因此本页不做任何转换：“设置”和“导出”将保持禁用，直到数据文件被修复或更新。
%2</translation>
    </message>
    <message>
        <source>%1 is refused: the chip database describes the registers of %2 in rows this program cannot use.</source>
        <translation>%1 被拒绝：芯片数据库中描述 %2 寄存器的若干行无法被本程序使用。</translation>
    </message>
</context>
<context>
    <name>CompareDialog</name>
    <message>
        <source>Board and Page (%1)</source>
        <translation>评估板与页面（%1）</translation>
    </message>
    <message>
        <source>The board holds every one of the page&apos;s %1 registers.</source>
        <translation>评估板上的寄存器与页面的全部 %1 个寄存器一致。</translation>
    </message>
    <message>
        <source>%1 of the page&apos;s %2 registers differ on the board:</source>
        <translation>页面的 %2 个寄存器中有 %1 个与评估板不同：</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>评估板</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置项</translation>
    </message>
    <message>
        <source>not read</source>
        <translation>未读到</translation>
    </message>
</context>
<context>
    <name>ContentCheck</name>
    <message>
        <source>longer than %1 characters</source>
        <translation>长度超过 %1 个字符</translation>
    </message>
    <message>
        <source>groups nested deeper than %1</source>
        <translation>分组嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>the validator pattern of option list %1 is refused: %2</source>
        <translation>选项列表 %1 的校验格式被拒绝：%2</translation>
    </message>
    <message>
        <source>registerTable row %1: the register address %2 lies outside 0x0000..%3</source>
        <translation>registerTable 第 %1 行：寄存器地址 %2 超出 0x0000..%3</translation>
    </message>
    <message>
        <source>registerTable row %1: register %2 is listed by row %3 already</source>
        <translation>registerTable 第 %1 行：寄存器 %2 已由第 %3 行列出</translation>
    </message>
    <message>
        <source>%1 holds %2 rows; a chip database may have at most %3</source>
        <translation>%1 有 %2 行；芯片数据库最多只能有 %3 行</translation>
    </message>
    <message>
        <source>%1 holds %2 rows of %3; a chip may have at most %4</source>
        <translation>%1 中 %3 有 %2 行；一个芯片最多只能有 %4 行</translation>
    </message>
</context>
<context>
    <name>DataFileCheck</name>
    <message>
        <source>The data file (%1) is larger than the allowed %2</source>
        <translation>数据文件（%1）大于允许的 %2</translation>
    </message>
    <message>
        <source>The data file&apos;s register fields cannot be used: %1</source>
        <translation>数据文件中的寄存器字段无法使用：%1</translation>
    </message>
    <message>
        <source>The data file %1 cannot be read</source>
        <translation>无法读取数据文件 %1</translation>
    </message>
    <message>
        <source>The backup of the installed data file cannot be written: %1</source>
        <translation>无法写入已安装数据文件的备份：%1</translation>
    </message>
    <message>
        <source>The data file cannot be installed: %1</source>
        <translation>无法安装数据文件：%1</translation>
    </message>
</context>
<context>
    <name>DatabaseProblem</name>
    <message>
        <source>The chip database %1 is busy or cannot be read:
%2

Close other programs that use it, or repair or replace the file, then try again.</source>
        <translation>芯片数据库 %1 正忙或无法读取：
%2

请关闭正在使用它的其他程序，或修复、替换该文件，然后重试。</translation>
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
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The settings of %1 give no registers; there is nothing to export.</source>
        <translation>%1 的设置不产生任何寄存器，没有可导出的内容。</translation>
    </message>
    <message>
        <source>there are no registers to write</source>
        <translation>没有要写入的寄存器</translation>
    </message>
</context>
<context>
    <name>ExportedFile</name>
    <message>
        <source>the file is larger than an exported register file can be (%1 bytes)</source>
        <translation>文件大于导出的寄存器文件所能达到的大小（%1 字节）</translation>
    </message>
    <message>
        <source>line %1: a comment that never ends</source>
        <translation>第 %1 行：注释没有结束</translation>
    </message>
    <message>
        <source>line %1: a second definition of rf_config (the first is on line %2)</source>
        <translation>第 %1 行：rf_config 的第二个定义（第一个在第 %2 行）</translation>
    </message>
    <message>
        <source>the file is not an rf_config header: it defines no rf_config[][2] array with its pairs</source>
        <translation>该文件不是 rf_config 头文件：其中没有定义带地址/值对的 rf_config[][2] 数组</translation>
    </message>
    <message>
        <source>line %1: rf_config holds no address/value pairs</source>
        <translation>第 %1 行：rf_config 中没有地址/值对</translation>
    </message>
    <message>
        <source>the file ends inside rf_config (begun on line %1)</source>
        <translation>文件在 rf_config 内部结束（始于第 %1 行）</translation>
    </message>
    <message>
        <source>&quot;{&quot; after rf_config[][2] =</source>
        <translation>rf_config[][2] = 之后的“{”</translation>
    </message>
    <message>
        <source>a register address</source>
        <translation>寄存器地址</translation>
    </message>
    <message>
        <source>&quot;,&quot; between address and value</source>
        <translation>地址与值之间的“,”</translation>
    </message>
    <message>
        <source>a register value</source>
        <translation>寄存器值</translation>
    </message>
    <message>
        <source>line %1: the address %2 is outside 0x0000..%3</source>
        <translation>第 %1 行：地址 %2 超出 0x0000..%3</translation>
    </message>
    <message>
        <source>line %1: the value %2 of address %3 is outside 0x00..%4</source>
        <translation>第 %1 行：地址 %3 的值 %2 超出 0x00..%4</translation>
    </message>
    <message>
        <source>line %1: the address %2 appears a second time (first on line %3)</source>
        <translation>第 %1 行：地址 %2 第二次出现（首次在第 %3 行）</translation>
    </message>
    <message>
        <source>the chip has no registers to read a .sbin image for</source>
        <translation>该芯片没有可用于读取 .sbin 映像的寄存器</translation>
    </message>
    <message>
        <source>a .sbin image holds two bytes per register; this one has an odd length of %1 bytes</source>
        <translation>.sbin 映像每个寄存器占两个字节；此文件长度为奇数（%1 字节）</translation>
    </message>
    <message>
        <source>the image holds %1 registers; the chip has %2</source>
        <translation>映像包含 %1 个寄存器；该芯片有 %2 个</translation>
    </message>
    <message>
        <source>byte %1 (register %2): the value %3 is outside 0x00..0xFF</source>
        <translation>第 %1 字节（寄存器 %2）：值 %3 超出 0x00..0xFF</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>the byte %1</source>
        <translation>字节 %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>line %1: expected %2, found %3</source>
        <translation>第 %1 行：应为%2，实际为%3</translation>
    </message>
    <message>
        <source>line %1: expected &quot;{&quot; of an address/value pair, found %2</source>
        <translation>第 %1 行：应为地址/值对的“{”，实际为%2</translation>
    </message>
    <message>
        <source>line %1: expected &quot;}&quot; after the value, found %2</source>
        <translation>第 %1 行：值之后应为“}”，实际为%2</translation>
    </message>
    <message>
        <source>line %1: expected &quot;,&quot; or &quot;}&quot; after a pair, found %2</source>
        <translation>第 %1 行：地址/值对之后应为“,”或“}”，实际为%2</translation>
    </message>
</context>
<context>
    <name>FileKind</name>
    <message>
        <source>it is %1, not a file</source>
        <translation>它是%1，不是文件</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>字符设备</translation>
    </message>
    <message>
        <source>a pipe (FIFO)</source>
        <translation>管道（FIFO）</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>块设备</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>特殊文件</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>它大于 %1 字节</translation>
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
    <message>
        <source>The server&apos;s answer is too large</source>
        <translation>服务器的应答过大</translation>
    </message>
    <message>
        <source>The server&apos;s answer could not be understood</source>
        <translation>无法理解服务器的应答</translation>
    </message>
    <message>
        <source>The file on the server (%1) is larger than the allowed %2</source>
        <translation>服务器上的文件（%1）大于允许的 %2</translation>
    </message>
    <message>
        <source>The file on the server is larger than the allowed %1</source>
        <translation>服务器上的文件大于允许的 %1</translation>
    </message>
    <message>
        <source>The download could not be written to disk: %1</source>
        <translation>下载内容无法写入磁盘：%1</translation>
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
    <name>KQ3570</name>
    <message>
        <source>Raw: preamble, then the payload as it comes</source>
        <translation>原始：前导码，然后原样发送载荷</translation>
    </message>
    <message>
        <source>Fixed length: preamble, sync word, payload of the set length</source>
        <translation>固定长度：前导码、同步字、设定长度的载荷</translation>
    </message>
    <message>
        <source>Variable length: preamble, sync word, length byte, payload</source>
        <translation>可变长度：前导码、同步字、长度字节、载荷</translation>
    </message>
    <message>
        <source>Variable + address: preamble, sync word, length byte, address byte, payload</source>
        <translation>可变长度 + 地址：前导码、同步字、长度字节、地址字节、载荷</translation>
    </message>
    <message>
        <source>Whitened: preamble, sync word, whitened payload of the set length</source>
        <translation>白化：前导码、同步字、设定长度的白化载荷</translation>
    </message>
</context>
<context>
    <name>LinkStatusText</name>
    <message>
        <source>Searching for the board…</source>
        <translation>正在查找评估板…</translation>
    </message>
    <message>
        <source>Board %1 on %2</source>
        <translation>评估板 %1，位于 %2</translation>
    </message>
    <message>
        <source>No board found</source>
        <translation>未找到评估板</translation>
    </message>
    <message>
        <source>Board %1 found on %2.</source>
        <translation>在 %2 上找到评估板 %1。</translation>
    </message>
    <message>
        <source>%1: board %2</source>
        <translation>%1：评估板 %2</translation>
    </message>
    <message>
        <source>%1: cannot be opened</source>
        <translation>%1：无法打开</translation>
    </message>
    <message>
        <source>%1: no answer</source>
        <translation>%1：无应答</translation>
    </message>
    <message>
        <source>%1: answered %2, not the board&apos;s identification</source>
        <translation>%1：应答为 %2，不是评估板的标识</translation>
    </message>
    <message>
        <source>%1: answered, but not the board&apos;s identification</source>
        <translation>%1：有应答，但不是评估板的标识</translation>
    </message>
    <message>
        <source>%1: broken answer</source>
        <translation>%1：应答损坏</translation>
    </message>
    <message>
        <source>%1: failed before, not tried again</source>
        <translation>%1：之前失败，未再尝试</translation>
    </message>
    <message>
        <source>No serial ports were found.</source>
        <translation>未找到串口。</translation>
    </message>
    <message>
        <source>Ports tried:</source>
        <translation>尝试过的串口：</translation>
    </message>
    <message>
        <source>&quot;Search Again&quot; tries every port again.</source>
        <translation>“重新查找”会再次尝试所有串口。</translation>
    </message>
    <message>
        <source>The board on %1 was unplugged</source>
        <translation>%1 上的评估板已拔出</translation>
    </message>
    <message>
        <source>The connection to the board on %1 was closed</source>
        <translation>与 %1 上评估板的连接已关闭</translation>
    </message>
    <message>
        <source>%1: cannot be opened (%2)</source>
        <translation>%1：无法打开（%2）</translation>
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
    <message>
        <source>Chips</source>
        <translation>芯片</translation>
    </message>
</context>
<context>
    <name>MainStatusBar</name>
    <message>
        <source>Search Again</source>
        <translation>重新查找</translation>
    </message>
    <message>
        <source>Close the port and search every serial port for the board again</source>
        <translation>关闭串口，并在所有串口上重新查找评估板</translation>
    </message>
    <message>
        <source>&quot;Search Again&quot; tries every port again.</source>
        <translation>“重新查找”会再次尝试所有串口。</translation>
    </message>
    <message>
        <source>Set: writing and verifying %1 registers…</source>
        <translation>设置：正在写入并校验 %1 个寄存器…</translation>
    </message>
    <message>
        <source>Set: writing %1 registers…</source>
        <translation>设置：正在写入 %1 个寄存器…</translation>
    </message>
    <message>
        <source>At %1</source>
        <translation>时间 %1</translation>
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
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No update server was reached</source>
        <translation>无法连接任何更新服务器</translation>
    </message>
    <message>
        <source>Open Settings...</source>
        <translation>打开设置...</translation>
    </message>
    <message>
        <source>Recent Settings</source>
        <translation>最近的设置</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>Save Settings As...</source>
        <translation>设置另存为...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>Reset to Defaults</source>
        <translation>恢复默认设置</translation>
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
        <source>Ctrl+Shift+Z</source>
        <translation>Ctrl+Shift+Z</translation>
    </message>
    <message>
        <source>The settings of %1 have changed. Do you want to save them?</source>
        <translation>%1 的设置已更改。是否保存？</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>TAVRO settings (*.tavro);;All files (*)</source>
        <translation>TAVRO 设置 (*.tavro);;所有文件 (*)</translation>
    </message>
    <message>
        <source>The settings file cannot be opened.

%1</source>
        <translation>无法打开设置文件。

%1</translation>
    </message>
    <message>
        <source>The settings were opened with these differences:

%1</source>
        <translation>设置已打开，但存在以下差异：

%1</translation>
    </message>
    <message>
        <source>Save Settings As</source>
        <translation>设置另存为</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1:
%2</source>
        <translation>无法将设置保存到 %1：
%2</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>Load from Board</source>
        <translation>从板卡读取</translation>
    </message>
    <message>
        <source>Import Header...</source>
        <translation>导入头文件...</translation>
    </message>
    <message>
        <source>No board is connected. Connect one (Devices &gt; Serial Port) and try again.</source>
        <translation>未连接板卡。请先连接（设备 &gt; 串口），然后重试。</translation>
    </message>
    <message>
        <source>The chip database names no registers of this chip.</source>
        <translation>芯片数据库中没有该芯片的寄存器。</translation>
    </message>
    <message>
        <source>The registers could not be read from the board: %1</source>
        <translation>无法从板卡读取寄存器：%1</translation>
    </message>
    <message>
        <source>the board</source>
        <translation>板卡</translation>
    </message>
    <message>
        <source>Import Header</source>
        <translation>导入头文件</translation>
    </message>
    <message>
        <source>Exported settings (*.h *.sbin);;C headers (*.h);;Register images (*.sbin);;All files (*)</source>
        <translation>导出的设置 (*.h *.sbin);;C 头文件 (*.h);;寄存器映像 (*.sbin);;所有文件 (*)</translation>
    </message>
    <message>
        <source>%1 cannot be imported: %2</source>
        <translation>无法导入 %1：%2</translation>
    </message>
    <message>
        <source>The registers of %1 cannot be imported: %2</source>
        <translation>无法导入%1的寄存器：%2</translation>
    </message>
    <message>
        <source>0x%1 %2 = 0x%3: %4</source>
        <translation>0x%1 %2 = 0x%3：%4</translation>
    </message>
    <message>
        <source>The page was filled from %1, but it cannot represent these registers:

%2</source>
        <translation>已根据%1填写页面，但页面无法表示以下寄存器：

%2</translation>
    </message>
    <message>
        <source>0x%1 %2 = 0x%3</source>
        <translation>0x%1 %2 = 0x%3</translation>
    </message>
    <message>
        <source>0x%1 %2: no setting gives it</source>
        <translation>0x%1 %2：没有设置给出该寄存器</translation>
    </message>
    <message>
        <source>No value came from %1 for these registers; they keep the page&apos;s values:

%2</source>
        <translation>%1中没有以下寄存器的值；它们保留页面的值：

%2</translation>
    </message>
</context>
<context>
    <name>MapImport</name>
    <message>
        <source>%1 has no register rules: its settings give no registers</source>
        <translation>%1 没有寄存器规则：其设置不生成任何寄存器</translation>
    </message>
    <message>
        <source>%1 has no register at this address</source>
        <translation>%1 在此地址没有寄存器</translation>
    </message>
    <message>
        <source>%1 is not a byte</source>
        <translation>%1 不是一个字节</translation>
    </message>
    <message>
        <source>bits %1 are written by no setting; they keep %2</source>
        <translation>位 %1 不由任何设置写入；它们保持为 %2</translation>
    </message>
    <message>
        <source>no value of %1 that the page accepts gives %2</source>
        <translation>%1 没有页面可接受的值能生成 %2</translation>
    </message>
    <message>
        <source>%1, which writes it, is switched off</source>
        <translation>写入它的 %1 已关闭</translation>
    </message>
    <message>
        <source>%1, which writes it, is on a tab page not on show</source>
        <translation>写入它的 %1 位于未显示的标签页上</translation>
    </message>
    <message>
        <source>the settings give %1 here</source>
        <translation>设置在此生成 %1</translation>
    </message>
    <message>
        <source>no setting gives this register</source>
        <translation>没有设置生成此寄存器</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not allowed; allowed: %3</source>
        <translation>%1：不允许“%2”；允许：%3</translation>
    </message>
    <message>
        <source>the chip database describes the registers of %1 in rows this program cannot use:
%2</source>
        <translation>芯片数据库中描述 %1 寄存器的若干行无法被本程序使用：
%2</translation>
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
    <message>
        <source>Compare with Page</source>
        <translation>与页面比较</translation>
    </message>
    <message>
        <source>Read every register from the board and list those that differ from the page, with the settings that drive them</source>
        <translation>从评估板读取所有寄存器，列出与页面不同的寄存器及决定它们的设置项</translation>
    </message>
    <message>
        <source>Default %1; this value differs</source>
        <translation>默认值 %1；当前值不同</translation>
    </message>
    <message>
        <source>Default %1</source>
        <translation>默认值 %1</translation>
    </message>
    <message>
        <source>default %1</source>
        <translation>默认值 %1</translation>
    </message>
    <message>
        <source>The page gives no registers to compare with the board.</source>
        <translation>页面没有可与评估板比较的寄存器。</translation>
    </message>
    <message>
        <source>No board is connected; nothing was compared.</source>
        <translation>未连接评估板；未进行比较。</translation>
    </message>
    <message>
        <source>The board did not answer; nothing was compared.</source>
        <translation>评估板无应答；未进行比较。</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Bit %1</source>
        <translation>位 %1</translation>
    </message>
</context>
<context>
    <name>SaveFile</name>
    <message>
        <source>it is %1; only a file, a character device or a pipe is written</source>
        <translation>它是%1；只能写入文件、字符设备或管道</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes were written</source>
        <translation>%2 字节中只写入了 %1 字节</translation>
    </message>
    <message>
        <source>it changed while it was being opened</source>
        <translation>它在打开时被更改了</translation>
    </message>
</context>
<context>
    <name>SetOutcomeText</name>
    <message>
        <source>and %1 more</source>
        <translation>另有 %1 个</translation>
    </message>
    <message>
        <source>Set: 1 register written and verified in %1 s</source>
        <translation>设置：已写入并校验 1 个寄存器，用时 %1 秒</translation>
    </message>
    <message>
        <source>Set: %1 registers written and verified in %2 s</source>
        <translation>设置：已写入并校验 %1 个寄存器，用时 %2 秒</translation>
    </message>
    <message>
        <source>Set: 1 register written in %1 s (not read back)</source>
        <translation>设置：已写入 1 个寄存器，用时 %1 秒（未回读）</translation>
    </message>
    <message>
        <source>Set: %1 registers written in %2 s (not read back)</source>
        <translation>设置：已写入 %1 个寄存器，用时 %2 秒（未回读）</translation>
    </message>
    <message>
        <source>Set failed: no board connected</source>
        <translation>设置失败：未连接评估板</translation>
    </message>
    <message>
        <source>Set failed: the board was lost during the exchange</source>
        <translation>设置失败：通信过程中评估板断开</translation>
    </message>
    <message>
        <source>Set failed: no answer from the board after %1 attempts</source>
        <translation>设置失败：尝试 %1 次后评估板仍无应答</translation>
    </message>
    <message>
        <source>Set failed: the board rejected register %1</source>
        <translation>设置失败：评估板拒绝了寄存器 %1</translation>
    </message>
    <message>
        <source>Set failed: the board rejected %1 registers</source>
        <translation>设置失败：评估板拒绝了 %1 个寄存器</translation>
    </message>
    <message>
        <source>Set failed: register %1 read back differently</source>
        <translation>设置失败：寄存器 %1 回读值不同</translation>
    </message>
    <message>
        <source>Set failed: %1 registers read back differently</source>
        <translation>设置失败：%1 个寄存器回读值不同</translation>
    </message>
    <message>
        <source>Set failed: the board&apos;s answer did not match the request</source>
        <translation>设置失败：评估板的应答与请求不符</translation>
    </message>
    <message>
        <source>Set failed: registers without an item code</source>
        <translation>设置失败：有寄存器没有条目编码</translation>
    </message>
    <message>
        <source>Set failed</source>
        <translation>设置失败</translation>
    </message>
    <message>
        <source>No board is connected, or another exchange with it was under way: nothing was sent.</source>
        <translation>未连接评估板，或正在进行另一次通信：未发送任何数据。</translation>
    </message>
    <message>
        <source>The serial port went away during the exchange: the board was unplugged or its adapter failed.</source>
        <translation>通信过程中串口消失：评估板被拔出或其适配器故障。</translation>
    </message>
    <message>
        <source>The board did not answer after %1 attempts.</source>
        <translation>尝试 %1 次后评估板仍无应答。</translation>
    </message>
    <message>
        <source>%1 of %2 registers had been written before.</source>
        <translation>此前已写入 %2 个寄存器中的 %1 个。</translation>
    </message>
    <message>
        <source>Check that the board is powered and connected, then set again.</source>
        <translation>请检查评估板的电源和连接，然后重新设置。</translation>
    </message>
    <message>
        <source>%1 answers from the board were broken (wrong checksum or frame).</source>
        <translation>评估板有 %1 个应答损坏（校验和或帧错误）。</translation>
    </message>
    <message>
        <source>The board rejected these registers:</source>
        <translation>评估板拒绝了以下寄存器：</translation>
    </message>
    <message>
        <source>These registers read back differently than written:</source>
        <translation>以下寄存器的回读值与写入值不同：</translation>
    </message>
    <message>
        <source>wrote %1, read %2</source>
        <translation>写入 %1，读回 %2</translation>
    </message>
    <message>
        <source>The board&apos;s answer left out these registers:</source>
        <translation>评估板的应答缺少以下寄存器：</translation>
    </message>
    <message>
        <source>The board answered items that were not asked for (codes %1).</source>
        <translation>评估板应答了未请求的条目（编码 %1）。</translation>
    </message>
    <message>
        <source>These registers have no item code and were not sent:</source>
        <translation>以下寄存器没有条目编码，未发送：</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>the file is larger than a settings file can be (%1 bytes)</source>
        <translation>文件大于设置文件的上限（%1 字节）</translation>
    </message>
    <message>
        <source>the file is not readable JSON (%1 at byte %2)</source>
        <translation>文件不是可读的 JSON（第 %2 字节处：%1）</translation>
    </message>
    <message>
        <source>the file is not a TAVRO settings file</source>
        <translation>该文件不是 TAVRO 设置文件</translation>
    </message>
    <message>
        <source>the file has no valid format version</source>
        <translation>文件没有有效的格式版本</translation>
    </message>
    <message>
        <source>the file was written in format %1 by a newer TAVRO; this one reads format %2</source>
        <translation>该文件由较新的 TAVRO 以格式 %1 写入；本程序读取格式 %2</translation>
    </message>
    <message>
        <source>&quot;program&quot; is not a text</source>
        <translation>“program”不是文本</translation>
    </message>
    <message>
        <source>the file names no chip</source>
        <translation>文件未指明芯片</translation>
    </message>
    <message>
        <source>the chip&apos;s &quot;cid&quot; is not a whole number</source>
        <translation>芯片的“cid”不是整数</translation>
    </message>
    <message>
        <source>the file has no list of settings</source>
        <translation>文件中没有设置列表</translation>
    </message>
    <message>
        <source>the file holds more settings than any chip has</source>
        <translation>文件中的设置数量超过任何芯片</translation>
    </message>
    <message>
        <source>setting %1 of the file</source>
        <translation>文件中的第 %1 个设置</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 不是对象</translation>
    </message>
    <message>
        <source>%1 has no valid &quot;eid&quot;</source>
        <translation>%1 没有有效的“eid”</translation>
    </message>
    <message>
        <source>item %1 appears twice</source>
        <translation>项目 %1 出现了两次</translation>
    </message>
    <message>
        <source>item %1 has no text</source>
        <translation>项目 %1 没有文本</translation>
    </message>
    <message>
        <source>the text of item %1 is longer than any setting takes</source>
        <translation>项目 %1 的文本超过任何设置可接受的长度</translation>
    </message>
    <message>
        <source>the name of item %1 is not a text</source>
        <translation>项目 %1 的名称不是文本</translation>
    </message>
    <message>
        <source>&quot;enabled&quot; of item %1 is not true or false</source>
        <translation>项目 %1 的“enabled”不是 true 或 false</translation>
    </message>
    <message>
        <source>the option index of item %1 is not a whole number of 0 or more</source>
        <translation>项目 %1 的选项序号不是大于等于 0 的整数</translation>
    </message>
    <message>
        <source>&quot;registers&quot; is not an object</source>
        <translation>“registers”不是对象</translation>
    </message>
    <message>
        <source>the file holds more registers than any chip has</source>
        <translation>文件中的寄存器数量超过任何芯片</translation>
    </message>
    <message>
        <source>the register entry &quot;%1&quot; is not an address and a value in hexadecimal</source>
        <translation>寄存器条目“%1”不是十六进制的地址和值</translation>
    </message>
    <message>
        <source>item %1 (%2) is not a setting of %3</source>
        <translation>项目 %1（%2）不是 %3 的设置</translation>
    </message>
    <message>
        <source>item %1 (%2) is %3 on this page</source>
        <translation>项目 %1（%2）在此页面上是%3</translation>
    </message>
    <message>
        <source>a list, and the file gives no option index</source>
        <translation>列表，而文件未给出选项序号</translation>
    </message>
    <message>
        <source>a text field, and the file gives an option index</source>
        <translation>文本框，而文件给出了选项序号</translation>
    </message>
    <message>
        <source>item %1 (%2): the page&apos;s rules do not keep &quot;%3&quot; here; it reads &quot;%4&quot;</source>
        <translation>项目 %1（%2）：页面规则不能在此保持“%3”；当前为“%4”</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not allowed; allowed: %3</source>
        <translation>%1：不允许“%2”；允许：%3</translation>
    </message>
    <message>
        <source>%1 (%2) is switched %3; it was saved switched %4</source>
        <translation>%1（%2）当前为%3；保存时为%4</translation>
    </message>
    <message>
        <source>on</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>the settings now convert to other values than when they were saved, in the registers %1</source>
        <translation>这些设置现在转换出的寄存器值与保存时不同，涉及寄存器 %1</translation>
    </message>
    <message>
        <source>the chip database cannot be read: %1</source>
        <translation>无法读取芯片数据库：%1</translation>
    </message>
    <message>
        <source>the chip %1 is not in the catalogue</source>
        <translation>芯片 %1 不在芯片目录中</translation>
    </message>
    <message>
        <source>the file&apos;s chip %1 has the id %2, the catalogue&apos;s has %3</source>
        <translation>文件中的芯片 %1 的编号为 %2，芯片目录中的为 %3</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is larger than a settings file can be</source>
        <translation>%1 大于设置文件的上限</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 has no setting %2</source>
        <translation>%1 没有设置 %2</translation>
    </message>
    <message>
        <source>%1 has no setting named &quot;%2&quot;</source>
        <translation>%1 没有名为“%2”的设置</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names %2 settings (%3); give the item id instead</source>
        <translation>“%1”对应 %2 个设置（%3）；请改用项目编号</translation>
    </message>
    <message>
        <source>%1 (%2): %3; allowed: %4</source>
        <translation>%1（%2）：%3；允许：%4</translation>
    </message>
</context>
<context>
    <name>SettingsModel</name>
    <message>
        <source>the chip %1 is not in the catalogue</source>
        <translation>芯片 %1 不在芯片目录中</translation>
    </message>
    <message>
        <source>one of the options</source>
        <translation>选项之一</translation>
    </message>
    <message>
        <source>hexadecimal </source>
        <translation>十六进制 </translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>at least %1</source>
        <translation>至少 %1</translation>
    </message>
    <message>
        <source>at most %1</source>
        <translation>至多 %1</translation>
    </message>
    <message>
        <source>a text the field&apos;s pattern accepts</source>
        <translation>符合该字段格式的文本</translation>
    </message>
    <message>
        <source>any text</source>
        <translation>任意文本</translation>
    </message>
    <message>
        <source>no option is chosen</source>
        <translation>未选择任何选项</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not one of the options</source>
        <translation>“%1”不是可选项之一</translation>
    </message>
    <message>
        <source>the field is empty</source>
        <translation>该字段为空</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not accepted here</source>
        <translation>此处不接受“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number</source>
        <translation>“%1”不是数字</translation>
    </message>
    <message>
        <source>%1 is outside %2</source>
        <translation>%1 超出范围 %2</translation>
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
    <message>
        <source>Checking the data file...</source>
        <translation>正在检查数据文件...</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation>下载进度</translation>
    </message>
    <message>
        <source>Cancel the data update</source>
        <translation>取消数据更新</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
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
    <message>
        <source>Checking the package...</source>
        <translation>正在检查更新包...</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Close the update window</source>
        <translation>关闭更新窗口</translation>
    </message>
    <message>
        <source>Update to the newest version</source>
        <translation>更新到最新版本</translation>
    </message>
    <message>
        <source>Newest version</source>
        <translation>最新版本</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>版本说明</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>当前版本</translation>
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
        <source>See tavro --help.</source>
        <translation>请参阅 tavro --help。</translation>
    </message>
</context>
</TS>
