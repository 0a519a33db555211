/*
 * A dialog that edits one owner's rules group by group. The groups are listed on the left; the
 * selected group's frequency channels and ranges appear in two sorted lists, and its permissions
 * appear as check boxes. Every change goes through m_editor, which loads the owner's rules once
 * and takes each add, edit, delete and permission change. After a change, UpdateRules rebuilds the
 * lists and boxes from the editor for the current group. The same item role holds a group ID in
 * the group list and a rule pointer in the two rule lists. The Updating flag keeps check-box
 * changes made during a refresh from being written back as edits.
 */
#include "RuleForm.h"

#include "DialogHelpers.h"
#include "DialogPrompts.h"
#include "GroupManager.h"
#include "ListSort.h"
#include "RuleValues.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Band limits in MHz: the range of every frequency spinner, and the values the edits go back to on
// each refresh.
constexpr double BandLow = 87.0;
constexpr double BandHigh = 108.0;
// Longest alias the alias field accepts, in characters.
constexpr int AliasLimit = 8;
// Holds a group's ID on lbGroups items and a TRule pointer (as quintptr) on lbFreqs and lbRanges
// items.
constexpr int ItemRole = Qt::UserRole;

// QDoubleSpinBox clamps the starting value into the band, so a value outside 87–108 shows as the
// nearer limit.
QDoubleSpinBox *frequencyEdit(QWidget *parent, const char *name, double value)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(BandLow, BandHigh);
    edit->setSingleStep(0.05);
    edit->setDecimals(2);
    edit->setValue(value);
    return edit;
}

// Sorted list boxes order their texts as the other lists do, ignoring the case of a-z.
class TSortedItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget calls this when sorting is on, so items added as TSortedItem take the same
    // case-insensitive order as the other lists.
    bool operator<(const QListWidgetItem &other) const override
    {
        return ListSort::CompareText(text(), other.text()) < 0;
    }
};

// Sorting is on, so each added item goes to its sorted place and row 0 is the first item
// alphabetically.
QListWidget *sortedList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// The controls are built first because the group fill needs lbGroups. Row 0 is selected before
// currentRowChanged is connected, so no refresh runs before LoadRules has loaded the editor;
// LoadRules then refreshes once.
TRuleForm::TRuleForm(QWidget *owner, qint32 ownerID, const TRuleManager &rules, const TGroupManager &groups)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_groups(groups)
{
    setObjectName(QStringLiteral("RuleForm"));
    setWindowTitle(QStringLiteral("Rule"));
    createControls();

    for (const auto &group : groups) {
        auto *item = new TSortedItem(group->Name);
        item->setData(ItemRole, group->ID);
        lbGroups->addItem(item);
    }
    // With no groups there is no current item, and the add actions and permission boxes do
    // nothing.
    if (lbGroups->count() > 0)
        lbGroups->setCurrentRow(0);
    connect(lbGroups, &QListWidget::currentRowChanged, this, &TRuleForm::UpdateRules);
    LoadRules(ownerID, rules);
}

QAction *TRuleForm::createAction(const char *name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// The button mirrors its action: a click triggers the action, and each change of the action's
// enabled state is copied to the button. Auto-default is off, so Enter does not press it.
QPushButton *TRuleForm::createButton(QAction *action, const char *name)
{
    auto *button = new QPushButton(action->text(), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(action->toolTip());
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

void TRuleForm::createControls()
{
    ac_AddChannel = createAction("ac_AddChannel", QStringLiteral("Add"), QStringLiteral("Add Channel"));
    ac_EditChannel = createAction("ac_EditChannel", QStringLiteral("Edit"), QStringLiteral("Edit Channel"));
    ac_DelChannel = createAction("ac_DelChannel", QStringLiteral("Del"), QStringLiteral("Delete Channel"));
    ac_AddRange = createAction("ac_AddRange", QStringLiteral("Add"), QStringLiteral("Add Range"));
    ac_EditRange = createAction("ac_EditRange", QStringLiteral("Edit"), QStringLiteral("Edit Range"));
    ac_DelRange = createAction("ac_DelRange", QStringLiteral("Del"), QStringLiteral("Delete Range"));
    connect(ac_AddChannel, &QAction::triggered, this, &TRuleForm::ac_AddChannelExecute);
    connect(ac_EditChannel, &QAction::triggered, this, &TRuleForm::ac_EditChannelExecute);
    connect(ac_DelChannel, &QAction::triggered, this, &TRuleForm::ac_DelChannelExecute);
    connect(ac_AddRange, &QAction::triggered, this, &TRuleForm::ac_AddRangeExecute);
    // ac_EditRange has no handler; updateActions keeps it disabled.
    connect(ac_DelRange, &QAction::triggered, this, &TRuleForm::ac_DelRangeExecute);

    lbGroups = sortedList(this, "lbGroups");
    auto *groupsColumn = new QVBoxLayout;
    groupsColumn->addWidget(new QLabel(QStringLiteral("Groups"), this));
    groupsColumn->addWidget(lbGroups);

    auto *channels = new QGroupBox(QStringLiteral("Channels"), this);
    edFreq = frequencyEdit(channels, "edFreq", BandLow);
    edAlias = new QLineEdit(channels);
    edAlias->setObjectName(QStringLiteral("edAlias"));
    edAlias->setMaxLength(AliasLimit);
    btnAddChan = createButton(ac_AddChannel, "btnAddChan");
    btnEditChan = createButton(ac_EditChannel, "btnEditChan");
    btnDelChan = createButton(ac_DelChannel, "btnDelChan");
    lbFreqs = sortedList(channels, "lbFreqs");
    auto *channelGrid = new QGridLayout(channels);
    channelGrid->addWidget(new QLabel(QStringLiteral("Frequency"), channels), 0, 0);
    channelGrid->addWidget(edFreq, 0, 1);
    channelGrid->addWidget(new QLabel(QStringLiteral("Alias"), channels), 1, 0);
    channelGrid->addWidget(edAlias, 1, 1);
    auto *channelButtons = new QHBoxLayout;
    channelButtons->addWidget(btnAddChan);
    channelButtons->addWidget(btnEditChan);
    channelButtons->addWidget(btnDelChan);
    channelGrid->addLayout(channelButtons, 2, 0, 1, 2);
    channelGrid->addWidget(lbFreqs, 3, 0, 1, 2);

    auto *ranges = new QGroupBox(QStringLiteral("Ranges"), this);
    edFrom = frequencyEdit(ranges, "edFrom", BandLow);
    edTo = frequencyEdit(ranges, "edTo", BandHigh);
    btnAddRange = createButton(ac_AddRange, "btnAddRange");
    btnEditRange = createButton(ac_EditRange, "btnEditRange");
    btnEditRange->setVisible(false);
    btnDelRange = createButton(ac_DelRange, "btnDelRange");
    lbRanges = sortedList(ranges, "lbRanges");
    auto *rangeGrid = new QGridLayout(ranges);
    rangeGrid->addWidget(new QLabel(QStringLiteral("From"), ranges), 0, 0);
    rangeGrid->addWidget(edFrom, 0, 1);
    rangeGrid->addWidget(new QLabel(QStringLiteral("To"), ranges), 1, 0);
    rangeGrid->addWidget(edTo, 1, 1);
    auto *rangeButtons = new QHBoxLayout;
    rangeButtons->addWidget(btnAddRange);
    rangeButtons->addWidget(btnEditRange);
    rangeButtons->addWidget(btnDelRange);
    rangeGrid->addLayout(rangeButtons, 2, 0, 1, 2);
    rangeGrid->addWidget(lbRanges, 3, 0, 1, 2);

    auto *other = new QGroupBox(QStringLiteral("Other"), this);
    auto *otherColumn = new QVBoxLayout(other);
    // Each entry gives the member to set, the object name, the caption and the permission rule
    // type the box stands for.
    const std::array<std::tuple<QCheckBox **, const char *, const char *, quint8>, 6> boxes = { {
        { &cbBandScan, "cbBandScan", "Band Scan", rtBandScan },
        { &cbListen, "cbListen", "Listen", rtListen },
        { &cbRDS, "cbRDS", "RDS", rtRDS },
        { &cbGSM, "cbGSM", "Alarm via GSM", rtAlarmGSM },
        { &cbEmail, "cbEmail", "Alarm via Email", rtAlarmEmail },
        { &cbLoggers, "cbLoggers", "Access Loggers", rtLoggers },
    } };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto &[field, name, caption, type] = boxes[i];
        auto *box = new QCheckBox(QString::fromLatin1(caption), other);
        box->setObjectName(QString::fromLatin1(name));
        *field = box;
        // m_permissionBoxes pairs each box with its type; cbOtherClick looks a clicked box up
        // here, and UpdateRules sets every box from it.
        m_permissionBoxes[i] = { box, type };
        otherColumn->addWidget(box);
        // clicked is emitted only for user clicks, not for setChecked, so the refresh in
        // UpdateRules does not call back here.
        connect(box, &QCheckBox::clicked, this, [this, box] { cbOtherClick(box); });
    }
    otherColumn->addStretch();

    btnAllowAll = new QPushButton(QStringLiteral("Allow All"), this);
    btnAllowAll->setObjectName(QStringLiteral("btnAllowAll"));
    btnAllowAll->setAutoDefault(false);
    connect(btnAllowAll, &QPushButton::clicked, this, &TRuleForm::btnAllowAllClick);
    // No default button: Enter in the alias field must not close the dialog.
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(other);
    rightColumn->addWidget(btnAllowAll);
    rightColumn->addStretch();
    rightColumn->addWidget(btnOK);
    rightColumn->addWidget(btnCancel);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(groupsColumn, 3);
    layout->addWidget(channels, 4);
    layout->addWidget(ranges, 4);
    layout->addLayout(rightColumn, 3);

    connect(lbFreqs, &QListWidget::itemSelectionChanged, this, &TRuleForm::updateActions);
    connect(lbRanges, &QListWidget::itemSelectionChanged, this, &TRuleForm::updateActions);
    updateActions();
    const QSize hint = sizeHint();
    // The size is fixed at the layout's hint, but never less than 624 by 369.
    setFixedSize(qMax(624, hint.width()), qMax(369, hint.height()));
}

// Runs after each selection change in the two rule lists and after each refresh. Edit and delete
// need a selected rule.
void TRuleForm::updateActions()
{
    ac_EditChannel->setEnabled(selectedRule(lbFreqs) != nullptr);
    ac_DelChannel->setEnabled(selectedRule(lbFreqs) != nullptr);
    ac_DelRange->setEnabled(selectedRule(lbRanges) != nullptr);
    // Its button is hidden; a range is changed by deleting it and adding another.
    ac_EditRange->setEnabled(false);
}

// Hands the owner's rules to the editor, then shows the current group's part of them.
void TRuleForm::LoadRules(qint32 ownerID, const TRuleManager &rules)
{
    m_editor.LoadRules(ownerID, rules);
    UpdateRules();
}

// -1 when no group is current. Callers check currentItem first, so -1 is not passed to the editor
// from these handlers.
qint32 TRuleForm::selectedGroupID() const
{
    const QListWidgetItem *item = lbGroups->currentItem();
    return item ? item->data(ItemRole).toInt() : -1;
}

// Looks the ID up in the groups container; the result is null when no group is current or the ID
// is not found there.
TGroup *TRuleForm::SelectedGroup() const
{
    const QListWidgetItem *item = lbGroups->currentItem();
    return item ? m_groups.FindByID(item->data(ItemRole).toInt()) : nullptr;
}

// Reads back the pointer that UpdateRules stored. Items are rebuilt on every refresh, so a pointer
// read here belongs to the editor's current rules.
TRule *TRuleForm::selectedRule(const QListWidget *list) const
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    if (items.isEmpty())
        return nullptr;
    return reinterpret_cast<TRule *>(items.first()->data(ItemRole).value<quintptr>());
}

// Clears the lists and resets every control before refilling. Updating is raised before the boxes
// are unchecked, so cbOtherClick ignores these changes.
void TRuleForm::UpdateRules()
{
    lbFreqs->clear();
    lbRanges->clear();
    Updating = true;
    for (const auto &[box, type] : m_permissionBoxes)
        box->setChecked(false);
    edFreq->setValue(BandLow);
    edAlias->clear();
    edFrom->setValue(BandLow);
    edTo->setValue(BandHigh);

    if (lbGroups->currentItem()) {
        const qint32 groupID = selectedGroupID();
        for (TRule *rule : m_editor.Rules().RulesOfOwnerGroup(m_editor.OwnerID(), groupID)) {
            // Only frequency and range rules are listed. Other types of the group, such as the
            // permissions, are shown by the boxes below instead.
            QListWidget *list = rule->RuleType == rtFrequency ? lbFreqs
                : rule->RuleType == rtRange                   ? lbRanges
                                                              : nullptr;
            if (list) {
                auto *item = new TSortedItem(RuleValueText(*rule));
                item->setData(ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(rule)));
                list->addItem(item);
            }
        }
        // Each box shows whether the editor holds its permission type for this group.
        for (const auto &[box, type] : m_permissionBoxes)
            box->setChecked(m_editor.permission(groupID, type));
    }
    Updating = false;
    updateActions();
}

// Both the message and the title go through Translate.
void TRuleForm::showError(const QString &text)
{
    ShowDialogMessage(this, Translate(text), Translate("Error"), QMessageBox::Critical, QMessageBox::Ok);
}

// The spinner value goes through FrequencyNumber. A duplicate channel is the only result reported;
// any other result refreshes the lists.
void TRuleForm::ac_AddChannelExecute()
{
    if (!lbGroups->currentItem())
        return;
    const TRuleEditResult result
        = m_editor.addChannel(selectedGroupID(), FrequencyNumber(edFreq->value()), edAlias->text());
    if (result == TRuleEditResult::reChannelDuplicate) {
        showError(RM_TRANSLATABLE("Channel Duplicates!"));
        return;
    }
    UpdateRules();
}

void TRuleForm::ac_EditChannelExecute()
{
    TRule *rule = selectedRule(lbFreqs);
    if (!rule)
        return;
    const TRuleValueParts parts = SplitRuleValue(*rule);
    // The stored frequency is in hundredths of a MHz, so a first part of 10025 shows as 100.25 MHz
    // in the caption.
    const double mhz = parts.First.toInt() / 100.0;
    const QString caption = Translate("Edit Channel %1 MHz").arg(QLocale().toString(mhz, 'f', 2));
    QString alias = parts.Second;
    // Cancelling keeps the alias as it was; the rule is written back either way.
    InputQuery(this, caption, Translate("Alias:"), alias);
    m_editor.editChannel(rule, alias);
    UpdateRules();
}

// Shared by the channel and range delete actions. Any answer but Yes leaves the rule in place.
void TRuleForm::deleteSelected(QListWidget *list)
{
    TRule *rule = selectedRule(list);
    if (!rule)
        return;
    if (ShowDialogMessage(this, Translate("Are You Sure?"), Translate("Warning"), QMessageBox::Warning,
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_editor.removeRule(rule);
    UpdateRules();
}

void TRuleForm::ac_DelChannelExecute()
{
    deleteSelected(lbFreqs);
}

void TRuleForm::ac_AddRangeExecute()
{
    if (!lbGroups->currentItem())
        return;
    // Equality is tested after conversion, so two spinner values that convert to the same number
    // are refused as an empty range.
    qint32 from = FrequencyNumber(edFrom->value());
    qint32 to = FrequencyNumber(edTo->value());
    if (from == to) {
        showError(RM_TRANSLATABLE("Invalid Range!"));
        return;
    }
    // A reversed pair is stored low to high, and the spinners are swapped to match: From 100.00
    // and To 95.50 become From 95.50 and To 100.00.
    if (from > to) {
        const double value = edFrom->value();
        edFrom->setValue(edTo->value());
        edTo->setValue(value);
        std::swap(from, to);
    }
    if (m_editor.addRange(selectedGroupID(), from, to) == TRuleEditResult::reRangeDuplicate) {
        showError(RM_TRANSLATABLE("Range Duplicates!"));
        return;
    }
    UpdateRules();
}

void TRuleForm::ac_DelRangeExecute()
{
    deleteSelected(lbRanges);
}

// Finds the clicked box's permission type and writes its new state for the current group. Checking
// a box refreshes everything; unchecking one leaves the lists as they are.
void TRuleForm::cbOtherClick(QCheckBox *box)
{
    if (Updating)
        return;
    if (!lbGroups->currentItem()) {
        // No group to grant anything on: the box goes back to how it was.
        UpdateRules();
        return;
    }
    for (const auto &[candidate, type] : m_permissionBoxes) {
        if (candidate != box)
            continue;
        m_editor.setPermission(selectedGroupID(), type, box->isChecked());
        if (box->isChecked())
            UpdateRules();
        return;
    }
}

// The editor grants everything on the current group, and the refresh then shows the boxes as it
// left them.
void TRuleForm::btnAllowAllClick()
{
    if (!lbGroups->currentItem())
        return;
    m_editor.allowAll(selectedGroupID());
    UpdateRules();
}
