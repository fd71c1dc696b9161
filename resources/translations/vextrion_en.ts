<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Vextrion</name>
    <message>
        <source> ＣＰＭ計測</source>
        <translation> CPM measurement</translation>
    </message>
    <message>
        <source> 定確度計測：(総平均)-μSv/h </source>
        <translation> Fixed count: (mean) -μSv/h </translation>
    </message>
    <message>
        <source>条件設定</source>
        <translation>Conditions</translation>
    </message>
    <message>
        <source>パルス形状：</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>GM管換算係数 ：</source>
        <translation>GM tube factor:</translation>
    </message>
    <message>
        <source>定確度ｶｳﾝﾄ値 ：</source>
        <translation>Fixed count:</translation>
    </message>
    <message>
        <source> 定確度計測 ave.=    -   μSv/h </source>
        <translation> Fixed ave.=    -   μSv/h </translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Readme</source>
        <translation>Readme</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>履歴</source>
        <translation>History</translation>
    </message>
    <message>
        <source>ログフォルダを開く</source>
        <translation>Open log folder</translation>
    </message>
    <message>
        <source>No input devices !</source>
        <translation>No input device was found.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>ファイルが読めません</source>
        <translation>The program's own file cannot be read.</translation>
    </message>
    <message>
        <source>Error 9999</source>
        <translation>Error 9999</translation>
    </message>
    <message>
        <source>Fail to open Wave In device.</source>
        <translation>The input device cannot be opened.</translation>
    </message>
    <message>
        <source>データ保管用ファイルを準備できません</source>
        <translation>The log file cannot be created.</translation>
    </message>
    <message>
        <source>設定を保存できません</source>
        <translation>The settings cannot be saved</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>入力条件</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>パルス解析</source>
        <translation>Pulse</translation>
    </message>
    <message>
        <source>GM管条件</source>
        <translation>GM tube</translation>
    </message>
    <message>
        <source>定確度計測</source>
        <translation>Fixed count</translation>
    </message>
    <message>
        <source>ログ</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>グラフ表示</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>極性反転</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>パルス形状 ：</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>振幅表示倍率　×</source>
        <translation>Scope gain ×</translation>
    </message>
    <message>
        <source>入力デバイス選択</source>
        <translation>Input device</translation>
    </message>
    <message>
        <source>パルス検出</source>
        <translation>Pulse detection</translation>
    </message>
    <message>
        <source>トリガー閾値 ：</source>
        <translation>Threshold:</translation>
    </message>
    <message>
        <source>トリガー遅延時間 ：</source>
        <translation>Trigger delay:</translation>
    </message>
    <message>
        <source>不感領域：</source>
        <translation>Dead time:</translation>
    </message>
    <message>
        <source>DCオフセット：</source>
        <translation>DC offset:</translation>
    </message>
    <message>
        <source>パルス波形解析</source>
        <translation>Pulse waveform</translation>
    </message>
    <message>
        <source>０レベル調整</source>
        <translation>Zero level</translation>
    </message>
    <message>
        <source>μSv/h 換算係数 ：</source>
        <translation>μSv/h factor:</translation>
    </message>
    <message>
        <source>カウント -&gt; μSv/h 換算</source>
        <translation>Counts -&gt; μSv/h</translation>
    </message>
    <message>
        <source>設定カウント値</source>
        <translation>Target count</translation>
    </message>
    <message>
        <source>設定カウント値からμSv/h値を計算</source>
        <translation>μSv/h from the target count</translation>
    </message>
    <message>
        <source>ログ保存ファイル情報</source>
        <translation>Log file</translation>
    </message>
    <message>
        <source>本ソフト終了後、ログテキストを開く</source>
        <translation>Open the log text after Stop</translation>
    </message>
    <message>
        <source>ログファイル名：</source>
        <translation>Log file name:</translation>
    </message>
    <message>
        <source>保存フォルダ：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>グラフ項目</source>
        <translation>Traces</translation>
    </message>
    <message>
        <source>測定値表示設定 （測定を開始すると設定変更できません）</source>
        <translation>Display (fixed once measuring)</translation>
    </message>
    <message>
        <source>定確度（CPM換算値）</source>
        <translation>Fixed count (CPM)</translation>
    </message>
    <message>
        <source>単位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>フルスケール</source>
        <translation>Full scale</translation>
    </message>
    <message>
        <source>入力デバイスが見つかりません</source>
        <translation>No input device found</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>入力デバイス</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>計測時間</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>平均CPM</source>
        <translation>Mean CPM</translation>
    </message>
    <message>
        <source>平均 μSv/h</source>
        <translation>Mean μSv/h</translation>
    </message>
    <message>
        <source>備考</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>自動スケール</source>
        <translation>Autoscale</translation>
    </message>
    <message>
        <source>PNG保存…</source>
        <translation>Export PNG…</translation>
    </message>
    <message>
        <source>CSV保存…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>再読込</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>開始をそろえる</source>
        <translation>Align starts</translation>
    </message>
    <message>
        <source>開始からの時間</source>
        <translation>Time since start</translation>
    </message>
    <message>
        <source>計測データがありません: %1</source>
        <translation>No measurements in %1</translation>
    </message>
    <message>
        <source>ホイール: 拡大縮小　ドラッグ: 移動　ダブルクリック: 全体</source>
        <translation>Wheel: zoom   Drag: pan   Double-click: everything</translation>
    </message>
    <message>
        <source>保存できません: %1</source>
        <translation>Cannot save: %1</translation>
    </message>
    <message>
        <source>計測データのファイルには書き込みません</source>
        <translation>A measurement's own file is never written to</translation>
    </message>
    <message>
        <source>保存しました: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>開けません: %1</source>
        <translation>cannot be opened: %1</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>not a plain file</translation>
    </message>
    <message>
        <source>64 MiB を超えています</source>
        <translation>larger than 64 MiB</translation>
    </message>
    <message>
        <source>空のファイルです</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>計測データのファイルではありません（1行目 %1）</source>
        <translation>not a data file of this program (first line %1)</translation>
    </message>
    <message>
        <source>新しい版の列 %1 個は読みません</source>
        <translation>%1 more columns than this version knows (a newer version?): left out</translation>
    </message>
    <message>
        <source>%1 行目: 途中で切れています</source>
        <translation>line %1: cut short</translation>
    </message>
    <message>
        <source>%1 行目: 列が足りません</source>
        <translation>line %1: too few columns</translation>
    </message>
    <message>
        <source>%1 行目: 列が多すぎます</source>
        <translation>line %1: too many columns</translation>
    </message>
    <message>
        <source>%1 行目: 長すぎます</source>
        <translation>line %1: too long</translation>
    </message>
    <message>
        <source>読み込み中…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>%1 行目: 時刻 %2 が読めません</source>
        <translation>line %1: the time %2 cannot be read</translation>
    </message>
    <message>
        <source>%1 行目: %2 が数値ではありません</source>
        <translation>line %1: %2 is not a number</translation>
    </message>
    <message>
        <source>読める1分間のデータがありません</source>
        <translation>no whole minute could be read</translation>
    </message>
    <message>
        <source>ほか %1 件</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>time       　 μSv/hr&#13;
</source>
        <translation>time          μSv/hr&#13;
</translation>
    </message>
    <message>
        <source> 定確度計測 ave.= %1.4fμSv/h </source>
        <translation> Fixed ave.= %1.4fμSv/h </translation>
    </message>
    <message>
        <source>Scale over !! &#13;
このデータは記録されません。&#13;
&#13;
設定カウント値(=%d)を大きくしてください。</source>
        <translation>Scale over !! &#13;
This data is not recorded.&#13;
&#13;
Choose a target count&#13;
above %d.</translation>
    </message>
    <message>
        <source>信号を解析...</source>
        <translation>Analyse the signal...</translation>
    </message>
    <message>
        <source>信号の解析</source>
        <translation>Signal analysis</translation>
    </message>
    <message>
        <source>聞く秒数</source>
        <translation>Seconds to listen</translation>
    </message>
    <message>
        <source>この設定にする</source>
        <translation>Use these settings</translation>
    </message>
    <message>
        <source>信号を聞いています</source>
        <translation>Listening to the signal for the analysis</translation>
    </message>
    <message>
        <source>入力デバイスが開いていません</source>
        <translation>The input device is not open.</translation>
    </message>
</context>
</TS>
