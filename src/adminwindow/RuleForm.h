#pragma once

#include "RuleEditor.h"

#include <QDialog>

#include <array>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TGroup;
class TGroupManager;

// The modal dialog in which the operator edits all access rules of one owner (a user or a rule
// template), group by group. It works on a private copy (TRuleEditor); nothing reaches the server
// until the caller turns the differences into requests after OK.
class TRuleForm : public QDialog
{
    Q_OBJECT
public:
    // Copies the owner's rules of `rules` and lists the groups of `groups`, the first one selected.
    // The list keeps the groups' IDs and names, so a reload of the containers while the dialog is
    // open takes nothing from it; `groups` must outlive the dialog.
    TRuleForm(QWidget *owner, qint32 ownerID, const TRuleManager &rules, const TGroupManager &groups);

    void LoadRules(qint32 ownerID, const TRuleManager &rules);
    // Shows the selected group's rules; runs whenever the group selection changes.
    void UpdateRules();
    // The selected group as the groups container holds it now, or none.
    TGroup *SelectedGroup() const;
    // The edited copy, read by the caller after OK.
    const TRuleManager &Rules() const { return m_editor.Rules(); }
    const TRuleEditor &editor() const { return m_editor; }

    QListWidget *lbGroups = nullptr;
    QDoubleSpinBox *edFreq = nullptr;
    QLineEdit *edAlias = nullptr;
    QListWidget *lbFreqs = nullptr;
    QDoubleSpinBox *edFrom = nullptr;
    QDoubleSpinBox *edTo = nullptr;
    QListWidget *lbRanges = nullptr;
    QCheckBox *cbBandScan = nullptr;
    QCheckBox *cbListen = nullptr;
    QCheckBox *cbRDS = nullptr;
    QCheckBox *cbGSM = nullptr;
    QCheckBox *cbEmail = nullptr;
    QCheckBox *cbLoggers = nullptr;
    QPushButton *btnAddChan = nullptr;
    QPushButton *btnEditChan = nullptr;
    QPushButton *btnDelChan = nullptr;
    QPushButton *btnAddRange = nullptr;
    QPushButton *btnEditRange = nullptr; // hidden: editing a range has no command
    QPushButton *btnDelRange = nullptr;
    QPushButton *btnAllowAll = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    QAction *ac_AddChannel = nullptr;
    QAction *ac_EditChannel = nullptr;
    QAction *ac_DelChannel = nullptr;
    QAction *ac_AddRange = nullptr;
    QAction *ac_EditRange = nullptr;
    QAction *ac_DelRange = nullptr;

private:
    void createControls();
    QAction *createAction(const char *name, const QString &caption, const QString &hint);
    QPushButton *createButton(QAction *action, const char *name);
    void updateActions();
    void ac_AddChannelExecute();
    void ac_EditChannelExecute();
    void ac_DelChannelExecute();
    void ac_AddRangeExecute();
    void ac_DelRangeExecute();
    void cbOtherClick(QCheckBox *box);
    void btnAllowAllClick();
    void deleteSelected(QListWidget *list);
    void showError(const QString &text);
    TRule *selectedRule(const QListWidget *list) const;
    qint32 selectedGroupID() const;

    const TGroupManager &m_groups;
    TRuleEditor m_editor;
    std::array<std::pair<QCheckBox *, quint8>, 6> m_permissionBoxes {};
    bool Updating = false;
};
