// Test support shared by the main-window tests whose actions open modal dialogs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Drives the modal dialogs an action opens. A QCOMPARE or QVERIFY that fails inside a check only
// returns from the check: a dialog left open would hold the test until ctest's timeout, which also
// kills the program's other test functions. So every modal dialog is closed here, and its failure
// recorded at once: after a passing check the dialog is accepted or rejected as asked; a failing
// check, a dialog of another type, a check that should have closed its dialog and did not, and a
// dialog nobody armed for are rejected. The test checks passed() (or failed()) once exec() has
// returned.
class TModalDialogs : public QObject
{
public:
    enum TClose { Accept, Reject, ByCheck };

    TModalDialogs()
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, &TModalDialogs::poll);
        m_poll.start();
    }

    // Runs the check on the next modal dialog, which must be a T, then closes it as asked.
    template <class T> void on(TClose close, std::function<void(T *)> check)
    {
        reset();
        m_close = close;
        m_check = [check](QDialog *dialog) {
            auto *form = qobject_cast<T *>(dialog);
            if (!form) {
                QTest::qFail(qPrintable(QStringLiteral("a %1 opened instead of the dialog expected")
                                            .arg(QString::fromLatin1(dialog->metaObject()->className()))),
                    __FILE__, __LINE__);
                return;
            }
            check(form);
        };
    }
    void reset()
    {
        m_check = {};
        m_seen = false;
        m_failed = false;
        m_closed = 0;
    }
    // The armed dialog opened and its check passed.
    bool passed() const { return m_seen && !m_failed; }
    // A check failed, or a dialog opened that should not have.
    bool failed() const { return m_failed; }
    // Modal dialogs closed here since the last on() or reset().
    int closed() const { return m_closed; }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_current)
            return; // a check still running in a nested event loop keeps its dialog
        ++m_closed;
        QPointer<QDialog> guard(dialog);
        if (!m_check) {
            m_failed = true;
            QTest::qFail(qPrintable(QStringLiteral("unexpected dialog %1 \"%2\"")
                                        .arg(QString::fromLatin1(dialog->metaObject()->className()),
                                            dialog->windowTitle())),
                __FILE__, __LINE__);
            dialog->reject();
            return;
        }
        const std::function<void(QDialog *)> check = std::exchange(m_check, {});
        m_seen = true;
        m_current = dialog;
        check(dialog);
        m_current = nullptr;
        m_failed = QTest::currentTestFailed();
        if (!guard)
            return;
        if (!m_failed && m_close == ByCheck && guard->isVisible()) {
            m_failed = true;
            QTest::qFail("the check left its dialog open", __FILE__, __LINE__);
        }
        if (!guard->isVisible())
            return;
        if (!m_failed && m_close == Accept)
            guard->accept();
        else
            guard->reject();
    }

    QTimer m_poll;
    std::function<void(QDialog *)> m_check;
    TClose m_close = Reject;
    QPointer<QDialog> m_current;
    bool m_seen = false;
    bool m_failed = false;
    int m_closed = 0;
};
