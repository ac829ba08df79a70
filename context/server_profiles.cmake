# The server profile chosen with HALVOREN_PROFILE, read from
# server_profiles.json at configure time and written out twice:
#   generated/server_profile.h    constexpr values for the native code
#   generated/server_profile.json the same values for the front-end build
#
# A value in the JSON is either a text or {"cache": "<variable>"}: the text
# then comes from that CMake cache variable, so release secrets never sit in
# the repository. A profile {"same_as": "<other>"} holds another's values.

set(HALVOREN_STORAGE_SIGNING_KEY "" CACHE STRING
    "Storage URL-signing key for the vpn, dev and production profiles")
set(HALVOREN_UPDATER_PUBKEY "" CACHE STRING
    "Updater public key (Base64 of the two-line minisign .pub file) for the dev and production profiles")

set(_profiles_file ${CMAKE_CURRENT_LIST_DIR}/server_profiles.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_profiles_file})
file(READ ${_profiles_file} _profiles_json)

string(JSON _profile_type ERROR_VARIABLE _error TYPE "${_profiles_json}" profiles "${HALVOREN_PROFILE}")
if(_error)
  message(FATAL_ERROR "Unknown server profile '${HALVOREN_PROFILE}' (choose local, vpn, dev or production)")
endif()
string(JSON _profile GET "${_profiles_json}" profiles "${HALVOREN_PROFILE}")
string(JSON _alias ERROR_VARIABLE _error GET "${_profile}" same_as)
if(NOT _error)
  string(JSON _profile GET "${_profiles_json}" profiles "${_alias}")
endif()

# field in the JSON, constant in the header
set(_profile_fields
  api_url kApiUrl
  ws_url kWsUrl
  auth_url kAuthUrl
  storage_url kStorageUrl
  object_storage_pattern kObjectStoragePattern
  web_url kWebUrl
  update_endpoint kUpdateEndpoint
  storage_signing_key kStorageSigningKey
  updater_pubkey kUpdaterPubkey)

set(_header_values "")
set(_out_json "{}")
string(JSON _out_json SET "${_out_json}" profile "\"${HALVOREN_PROFILE}\"")
list(LENGTH _profile_fields _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _profile_fields ${_i} _field)
  list(GET _profile_fields ${_j} _constant)

  string(JSON _value_type ERROR_VARIABLE _error TYPE "${_profile}" ${_field})
  if(_error)
    message(FATAL_ERROR "Server profile '${HALVOREN_PROFILE}' lacks '${_field}'")
  endif()
  if(_value_type STREQUAL "OBJECT")
    string(JSON _variable GET "${_profile}" ${_field} cache)
    set(_value "${${_variable}}")
  else()
    string(JSON _value GET "${_profile}" ${_field})
  endif()

  # The values are pasted into C++ and JSON string literals unescaped.
  if(_value MATCHES "[\"\\\\\n\r\t]")
    message(FATAL_ERROR "Server profile value '${_field}' contains a quote, backslash or control character")
  endif()

  string(APPEND _header_values "inline constexpr std::string_view ${_constant} = \"${_value}\";\n")
  string(JSON _out_json SET "${_out_json}" ${_field} "\"${_value}\"")
  set(_profile_${_field} "${_value}")
endforeach()

if(NOT _profile_auth_url MATCHES "/$")
  message(FATAL_ERROR "auth_url of profile '${HALVOREN_PROFILE}' must end with '/'")
endif()
if(NOT _profile_update_endpoint MATCHES "/api/desktop-update/{{target}}/{{arch}}/{{current_version}}$")
  message(FATAL_ERROR "update_endpoint of profile '${HALVOREN_PROFILE}' must end with the placeholder path")
endif()
if(_profile_storage_signing_key STREQUAL "")
  message(WARNING "No storage signing key for profile '${HALVOREN_PROFILE}': "
                  "set HALVOREN_STORAGE_SIGNING_KEY, or private media will not load")
elseif(NOT _profile_storage_signing_key MATCHES "^[a-z0-9_]+$")
  message(FATAL_ERROR "The storage signing key must be lower-case letters, digits and underscores")
else()
  string(LENGTH "${_profile_storage_signing_key}" _length)
  if(NOT _length EQUAL 35)
    message(FATAL_ERROR "The storage signing key must be 35 characters long")
  endif()
endif()
if(_profile_updater_pubkey STREQUAL "")
  message(WARNING "No updater public key for profile '${HALVOREN_PROFILE}': "
                  "set HALVOREN_UPDATER_PUBKEY, or every update will be refused")
else()
  string(LENGTH "${_profile_updater_pubkey}" _length)
  if(NOT _length EQUAL 152 OR NOT _profile_updater_pubkey MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "HALVOREN_UPDATER_PUBKEY must be the 152-character Base64 text of a minisign .pub file")
  endif()
endif()

set(_header_content "// Generated from context/server_profiles.json, profile \"${HALVOREN_PROFILE}\". Do not edit.
#pragma once

#include <string_view>

namespace halvoren::profile {

inline constexpr std::string_view kName = \"${HALVOREN_PROFILE}\";
${_header_values}
}  // namespace halvoren::profile
")
# Copied only on change, so reconfiguring does not rebuild everything.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/server_profile.h.new "${_header_content}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/server_profile.json.new "${_out_json}\n")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/server_profile.h.new ${CMAKE_BINARY_DIR}/generated/server_profile.h COPYONLY)
configure_file(${CMAKE_CURRENT_BINARY_DIR}/server_profile.json.new ${CMAKE_BINARY_DIR}/generated/server_profile.json COPYONLY)
