#pragma once

#include "StatusLog.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <vector>

// The rows of the status tree: the entries of a status log that pass its filter, in arrival
// order. New lines and changed reports reach the view together at most every PublishInterval ms,
// so that a receiver sending its log in bulk costs one relayout per interval, not one per line; a
// filter change rebuilds the rows in one pass.
class TStatusLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { colTime, colType, colDescription, colReport, ColumnCount };
    static constexpr int DefaultPublishInterval = 100;

    // Takes over the log's notifications; the log must outlive the model.
    explicit TStatusLogModel(rm::TStatusLog &log, QObject *parent = nullptr);
    ~TStatusLogModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The entry a row shows; none outside the rows.
    const rm::TStatusLogEntry *entryAt(int row) const;
    // Hands what waits to the view now.
    void flush();
    void setPublishInterval(int ms) { m_publish.setInterval(ms); }
    // Design widths of the columns.
    static int columnWidth(int column);

private:
    void added(const rm::TStatusLogEntry &entry);
    void changed(const rm::TStatusLogEntry &entry);
    void rebuild();
    void trimmed();
    void schedule();
    int rowOf(qint64 seq) const;

    rm::TStatusLog &m_log;
    std::vector<qint64> m_rows; // arrival numbers of the shown entries
    std::vector<qint64> m_pending; // visible entries the view has not been told about
    int m_changedFirst = -1; // rows whose report changed, not yet repainted
    int m_changedLast = -1;
    QTimer m_publish;
};
