#pragma once

#include <QString>

#include <array>

// The main window's action list, in the order of its table.
enum TActionId {
    _ac_Connect,
    _ac_NewUser,
    _ac_EditUser,
    _ac_DeleteUser,
    _ac_ApplyTemplate,
    _ac_NewDevice,
    _ac_EditDevice,
    _ac_DeviceSettings,
    _ac_CloneDevice,
    _ac_DeleteDevice,
    _ac_NewGroup,
    _ac_EditGroup,
    _ac_DeleteGroup,
    _ac_AddDevice,
    _ac_RemoveDevice,
    _ac_EditRules,
    _ac_DeleteRule,
    _ac_DeleteAllRules,
    _ac_NewTemplate,
    _ac_RenameTemplate,
    _ac_EditTemplate,
    _ac_DeleteTemplateRule,
    _ac_DeleteTemplate,
    _ac_DeleteAllTemplateRules,
    _ac_ViewMap,
    _ac_NewMap,
    _ac_ClearMap,
    _ac_Settings,
    _ac_Exit,
    ActionCount
};

struct TActionInfo
{
    const char *name; // object name, e.g. "_ac_NewUser"
    const char *category; // empty for none
    const char *caption;
    const char *menuCaption; // caption with its access key in the menu bar
    const char *hint;
    int picture; // index in the action image list
};

const TActionInfo &ActionInfo(TActionId id);

// Menus of the menu bar: a title and its actions in order. Settings and Exit stand alone.
struct TMenuInfo
{
    const char *title;
    std::array<TActionId, 6> items;
    int count;
};
const std::array<TMenuInfo, 7> &MenuBarLayout();

// The tool bar: actions in order, ActionCount marks a divider.
const std::array<TActionId, 34> &ToolBarLayout();
