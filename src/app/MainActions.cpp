/*
 * Holds the fixed tables behind the main window's commands. One record per action gives its object
 * name, category, plain and menu captions, hint and picture index. Two further tables give the
 * seven menus of the menu bar and the order of the tool bar. The three accessors return references
 * to these constexpr tables, so every caller reads the same data for the whole run.
 */
#include "MainActions.h"

namespace {

// ActionInfo indexes this table by TActionId, so the rows must keep the enum's order and count: 29
// rows, from _ac_Connect at 0 to _ac_Exit at 28. A missing row would still compile, and the
// trailing entries would be zero-filled with null pointers. Settings and Exit carry an empty
// category.
constexpr std::array<TActionInfo, ActionCount> Actions { {
    { "_ac_Connect", "Server", "Connect", "&Connect", "Connect", 13 },
    { "_ac_NewUser", "Users", "New User", "&New User", "New User", 5 },
    { "_ac_EditUser", "Users", "Edit User", "&Edit User", "Edit User", 6 },
    { "_ac_DeleteUser", "Users", "Delete User", "&Delete User", "Delete User", 7 },
    { "_ac_ApplyTemplate", "Users", "Apply Template", "&Apply Template", "Apply Template", 35 },
    { "_ac_NewDevice", "Devices", "New Device", "&New Device", "New Device", 1 },
    { "_ac_EditDevice", "Devices", "Edit Device", "&Edit Device", "Edit Device", 2 },
    { "_ac_DeviceSettings", "Devices", "Device Settings", "&Device Settings", "Device Remote Settings", 36 },
    { "_ac_CloneDevice", "Devices", "Clone Device", "&Clone Device", "Clone Device", 34 },
    { "_ac_DeleteDevice", "Devices", "Delete Device", "De&lete Device", "Delete Device", 3 },
    { "_ac_NewGroup", "Groups", "New Group", "&New Group", "New Group", 21 },
    { "_ac_EditGroup", "Groups", "Edit Group", "&Edit Group", "Edit Group", 23 },
    { "_ac_DeleteGroup", "Groups", "Delete Group", "&Delete Group", "Delete Group", 22 },
    { "_ac_AddDevice", "Groups", "Add Device", "&Add Device", "Add Device to Group", 24 },
    { "_ac_RemoveDevice", "Groups", "Remove Device", "&Remove Device", "Remove Device from Group", 25 },
    { "_ac_EditRules", "Rules", "Edit Rules", "&Edit Rules", "Edit Rules", 11 },
    { "_ac_DeleteRule", "Rules", "Delete Rule", "&Delete Rule", "Delete Rule", 12 },
    { "_ac_DeleteAllRules", "Rules", "Delete All Rules", "De&lete All Rules", "Delete All Rules", 33 },
    { "_ac_NewTemplate", "Templates", "New Template", "&New Template", "New Template", 27 },
    { "_ac_RenameTemplate", "Templates", "Rename Template", "&Rename Template", "Rename Template", 31 },
    { "_ac_EditTemplate", "Templates", "Edit Template", "&Edit Template", "Edit Template", 29 },
    { "_ac_DeleteTemplateRule", "Templates", "Delete Template Rule", "&Delete Template Rule",
        "Delete Template Rule", 30 },
    { "_ac_DeleteTemplate", "Templates", "Delete Template", "De&lete Template", "Delete Template", 28 },
    { "_ac_DeleteAllTemplateRules", "Templates", "Delete All Template Rules", "Dele&te All Template Rules",
        "Delete All Template Rules", 32 },
    { "_ac_ViewMap", "Map", "View Map", "&View Map", "View Map", 17 },
    { "_ac_NewMap", "Map", "New Map", "&New Map", "New Map", 18 },
    { "_ac_ClearMap", "Map", "Clear Map", "&Clear Map", "Clear Map", 19 },
    { "_ac_Settings", "", "Settings", "Settings", "Settings", 16 },
    { "_ac_Exit", "", "Exit", "Exit", "Exit", 15 },
} };

// Each menu's items array has room for six ids, and count says how many are real. Unused slots are
// zero, which is _ac_Connect, so the Server menu's array reads Connect six times and only count =
// 1 keeps the extra five out. Settings and Exit belong to no menu here.
constexpr std::array<TMenuInfo, 7> Menus { {
    { "Server", { _ac_Connect }, 1 },
    { "Users", { _ac_NewUser, _ac_EditUser, _ac_DeleteUser, _ac_ApplyTemplate }, 4 },
    { "Devices", { _ac_NewDevice, _ac_EditDevice, _ac_DeviceSettings, _ac_CloneDevice, _ac_DeleteDevice },
        5 },
    { "Groups", { _ac_NewGroup, _ac_EditGroup, _ac_DeleteGroup, _ac_AddDevice, _ac_RemoveDevice }, 5 },
    { "Rules", { _ac_EditRules, _ac_DeleteRule, _ac_DeleteAllRules }, 3 },
    { "Templates",
        { _ac_NewTemplate, _ac_RenameTemplate, _ac_EditTemplate, _ac_DeleteTemplateRule, _ac_DeleteTemplate,
            _ac_DeleteAllTemplateRules },
        6 },
    { "Map", { _ac_ViewMap, _ac_NewMap, _ac_ClearMap }, 3 },
} };

// ActionCount is one past the last real id, so a divider can never be mistaken for an action. Such
// an entry must never be passed to ActionInfo.
constexpr TActionId Divider = ActionCount;
// The tool bar has 26 actions and 8 dividers. CloneDevice, DeleteAllRules and
// DeleteAllTemplateRules appear only in the menus.
constexpr std::array<TActionId, 34> ToolBar { {
    _ac_Connect,
    Divider,
    _ac_NewUser,
    _ac_EditUser,
    _ac_ApplyTemplate,
    _ac_DeleteUser,
    Divider,
    _ac_NewDevice,
    _ac_EditDevice,
    _ac_DeviceSettings,
    _ac_DeleteDevice,
    Divider,
    _ac_NewGroup,
    _ac_EditGroup,
    _ac_DeleteGroup,
    _ac_AddDevice,
    _ac_RemoveDevice,
    Divider,
    _ac_EditRules,
    _ac_DeleteRule,
    Divider,
    _ac_NewTemplate,
    _ac_RenameTemplate,
    _ac_EditTemplate,
    _ac_DeleteTemplateRule,
    _ac_DeleteTemplate,
    Divider,
    _ac_ViewMap,
    _ac_NewMap,
    _ac_ClearMap,
    Divider,
    _ac_Settings,
    Divider,
    _ac_Exit,
} };

} // namespace

const TActionInfo &ActionInfo(TActionId id)
{
    // The id must be below ActionCount: the cast turns the enum into an index, and operator[] does
    // no range check.
    return Actions[static_cast<size_t>(id)];
}

const std::array<TMenuInfo, 7> &MenuBarLayout()
{
    return Menus;
}

const std::array<TActionId, 34> &ToolBarLayout()
{
    return ToolBar;
}
