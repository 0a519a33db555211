#pragma once

#include "DeviceManager.h"
#include "GroupManager.h"
#include "RuleManager.h"
#include "UserManager.h"

#include <array>
#include <string_view>
#include <variant>

// The fields of each record kind as the server names them, once: the fetch decoder reads a
// kind's table in the order a fetch sends the fields, and the record builders write the fields
// they need through the same descriptors, so a name or an encoding cannot differ between the two.
namespace rm::fields {

// Where a field stands in its record: a fetch opens a record with its ID and closes it with its
// last field.
enum TRole : quint8 { Opening, Other, Closing };

// How a field's data is written and read.
enum TCodec : quint8 {
    fcInteger, // decimal text of a 32-bit integer
    fcType, // decimal text of a number 0..255
    fcText, // code-page text, converted (group and template names, few)
    fcAnsiText, // code-page text kept as its bytes (the many texts of users and devices)
    fcDateTime, // the 8 bytes of a day-count double
    fcBytes, // raw bytes, kept as they came (rule values)
    fcDeviceConfig, // the device's 17-byte configuration block
    fcFlag, // one raw byte; any other length reads as 0
};

template <class R> struct TField
{
    std::string_view name;
    TRole role;
    TCodec codec;
    std::variant<qint32 R::*, quint8 R::*, QString R::*, TAnsiText R::*, double R::*, QByteArray R::*,
        TDeviceConfig R::*>
        member;
};

namespace user {
inline constexpr TField<TUser> ID { "ID", Opening, fcInteger, &TUser::ID };
inline constexpr TField<TUser> Name { "UNAME", Other, fcAnsiText, &TUser::Name };
inline constexpr TField<TUser> UID { "UID", Other, fcAnsiText, &TUser::UID };
inline constexpr TField<TUser> Info { "UINFO", Other, fcAnsiText, &TUser::Info };
inline constexpr TField<TUser> GSM { "UGSM", Other, fcAnsiText, &TUser::GSM };
inline constexpr TField<TUser> Email { "UEMAIL", Other, fcAnsiText, &TUser::Email };
inline constexpr TField<TUser> Expire { "UDTEXPIRE", Other, fcDateTime, &TUser::Expire };
inline constexpr TField<TUser> Created { "UDTCR", Other, fcDateTime, &TUser::Created };
inline constexpr TField<TUser> Modified { "UDTMOD", Other, fcDateTime, &TUser::Modified };
inline constexpr TField<TUser> LastConnection { "UDTLASTCON", Closing, fcDateTime, &TUser::LastConnection };
inline constexpr std::array Fetched { ID, Name, UID, Info, GSM, Email, Expire, Created, Modified,
    LastConnection };
} // namespace user

namespace device {
inline constexpr TField<TDevice> ID { "DID", Opening, fcInteger, &TDevice::ID };
inline constexpr TField<TDevice> IP { "DIP", Other, fcAnsiText, &TDevice::IP };
inline constexpr TField<TDevice> DataPort { "DDPORT", Other, fcInteger, &TDevice::DataPort };
inline constexpr TField<TDevice> StatusPort { "DSPORT", Other, fcInteger, &TDevice::StatusPort };
inline constexpr TField<TDevice> Name { "DNAME", Other, fcAnsiText, &TDevice::Name };
inline constexpr TField<TDevice> Serial { "DSERIAL", Other, fcAnsiText, &TDevice::Serial };
inline constexpr TField<TDevice> Password { "DPASS", Other, fcAnsiText, &TDevice::Password };
inline constexpr TField<TDevice> GSM { "DGSM", Other, fcAnsiText, &TDevice::GSM };
inline constexpr TField<TDevice> FTPUser { "DFTPU", Other, fcAnsiText, &TDevice::FTPUser };
inline constexpr TField<TDevice> FTPPassword { "DFTPP", Other, fcAnsiText, &TDevice::FTPPassword };
inline constexpr TField<TDevice> Created { "DDTCR", Other, fcDateTime, &TDevice::Created };
inline constexpr TField<TDevice> Modified { "DDTMOD", Other, fcDateTime, &TDevice::Modified };
inline constexpr TField<TDevice> Config { "DCONFIG", Closing, fcDeviceConfig, &TDevice::Config };
inline constexpr std::array Fetched { ID, IP, DataPort, StatusPort, Name, Serial, Password, GSM, FTPUser,
    FTPPassword, Created, Modified, Config };
} // namespace device

// Rules and template rules share their record and differ in names only.
namespace rule {
inline constexpr TField<TRule> ID { "RID", Opening, fcInteger, &TRule::ID };
inline constexpr TField<TRule> Owner { "RUID", Other, fcInteger, &TRule::OwnerID };
inline constexpr TField<TRule> Group { "RGID", Other, fcInteger, &TRule::GroupID };
inline constexpr TField<TRule> Value { "RVALUE", Other, fcBytes, &TRule::Value };
inline constexpr TField<TRule> Type { "RTYPE", Other, fcType, &TRule::RuleType };
inline constexpr TField<TRule> Created { "RDTCR", Other, fcDateTime, &TRule::Created };
inline constexpr TField<TRule> Modified { "RDTMOD", Closing, fcDateTime, &TRule::Modified };
inline constexpr std::array Fetched { ID, Owner, Group, Value, Type, Created, Modified };
} // namespace rule

namespace group {
inline constexpr TField<TGroup> ID { "GID", Opening, fcInteger, &TGroup::ID };
inline constexpr TField<TGroup> Name { "GNAME", Other, fcText, &TGroup::Name };
inline constexpr TField<TGroup> X { "GX", Other, fcInteger, &TGroup::X };
inline constexpr TField<TGroup> Y { "GY", Other, fcInteger, &TGroup::Y };
inline constexpr TField<TGroup> Config { "GCONFIG", Other, fcFlag, &TGroup::Config };
inline constexpr TField<TGroup> Created { "GDTCR", Other, fcDateTime, &TGroup::Created };
inline constexpr TField<TGroup> Modified { "GDTMOD", Closing, fcDateTime, &TGroup::Modified };
inline constexpr std::array Fetched { ID, Name, X, Y, Config, Created, Modified };
} // namespace group

namespace membership {
inline constexpr TField<TGroupRule> ID { "GRID", Opening, fcInteger, &TGroupRule::ID };
inline constexpr TField<TGroupRule> Group { "GRGID", Other, fcInteger, &TGroupRule::GroupID };
inline constexpr TField<TGroupRule> Device { "GRDID", Other, fcInteger, &TGroupRule::DeviceID };
inline constexpr TField<TGroupRule> Created { "GRDTCR", Other, fcDateTime, &TGroupRule::Created };
inline constexpr TField<TGroupRule> Modified { "GRDTMOD", Closing, fcDateTime, &TGroupRule::Modified };
inline constexpr std::array Fetched { ID, Group, Device, Created, Modified };
} // namespace membership

namespace templ {
inline constexpr TField<TGroup> ID { "TID", Opening, fcInteger, &TGroup::ID };
inline constexpr TField<TGroup> Name { "TNAME", Other, fcText, &TGroup::Name };
inline constexpr TField<TGroup> Created { "TDTCR", Other, fcDateTime, &TGroup::Created };
inline constexpr TField<TGroup> Modified { "TDTMOD", Closing, fcDateTime, &TGroup::Modified };
inline constexpr std::array Fetched { ID, Name, Created, Modified };
} // namespace templ

namespace templateRule {
inline constexpr TField<TRule> ID { "TRID", Opening, fcInteger, &TRule::ID };
inline constexpr TField<TRule> Owner { "TRTID", Other, fcInteger, &TRule::OwnerID };
inline constexpr TField<TRule> Group { "TRGID", Other, fcInteger, &TRule::GroupID };
inline constexpr TField<TRule> Value { "TRVALUE", Other, fcBytes, &TRule::Value };
inline constexpr TField<TRule> Type { "TRTYPE", Other, fcType, &TRule::RuleType };
inline constexpr TField<TRule> Created { "TRDTCR", Other, fcDateTime, &TRule::Created };
inline constexpr TField<TRule> Modified { "TRDTMOD", Closing, fcDateTime, &TRule::Modified };
inline constexpr std::array Fetched { ID, Owner, Group, Value, Type, Created, Modified };
} // namespace templateRule

// The member a descriptor names, of the type its codec reads and writes.
template <class T, class R> T &target(const TField<R> &field, R &record)
{
    return record.*(*std::get_if<T R::*>(&field.member));
}
template <class T, class R> const T &target(const TField<R> &field, const R &record)
{
    return record.*(*std::get_if<T R::*>(&field.member));
}

} // namespace rm::fields
