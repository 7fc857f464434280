#pragma once

// Value codes stored in the database and compared by the screens.
namespace codes {
inline constexpr const char* must = "必";
inline constexpr const char* select = "選";
inline constexpr const char* prerequisite = "*";
inline constexpr const char* background = "#";

inline constexpr const char* role_office = "課務組";
inline constexpr const char* role_programmer = "程式設計員";
inline constexpr const char* role_department_user = "課務系統使用人員";

inline constexpr const char* config_version = "翠籬版本";
inline constexpr const char* config_plan_year = "學程課規規劃學年";
inline constexpr const char* config_plan_control = "學程課規規劃控制";
inline constexpr const char* plan_control_off = "OFF";
}  // namespace codes

// Series of the key issuer (series, kind) for the identifiers it makes.
namespace key_series {
struct Series {
  int series;
  int kind;
};
inline constexpr Series subject{700, 0};
inline constexpr Series program{710, 4};
inline constexpr Series group{710, 7};
}  // namespace key_series
