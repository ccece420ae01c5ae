#pragma once

#include <QDockWidget>

class QTextBrowser;

// The log console: a dock widget with a read-only pane that shows every
// logged text, time-stamped. One instance for the process, created on first
// use in the GUI thread; closing it destroys it.
class PrintWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit PrintWidget(QWidget *parent = nullptr);
    ~PrintWidget() override;

    static PrintWidget *instance();

    // Routes logText/logFormat into the console (creating it when needed).
    static void installAsLogSink();

    QSize sizeHint() const override;

    QTextBrowser *textBrowser() const { return pane; }

signals:
    void print2Signal(const QString &str);
    void closeEventSignal();

private slots:
    void print2Slot(const QString &str);
    void showTextBrowserMenuSlot(const QPoint &pos);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTextBrowser *pane = nullptr;
    qint64 lastStamp = 0;
};
