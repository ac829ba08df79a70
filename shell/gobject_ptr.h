// Scoped owners for GLib and GObject handles, so that no business code
// calls g_object_unref / g_free / g_error_free by hand.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference to an object borrowed from elsewhere ("transfer none").
template <typename T>
GObjectPtr<T> retain(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

// A string allocated by GLib.
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

inline std::string take_string(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};

// Use with out_param(): `GErrorPtr error; f(..., out_param(error));`
class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  GErrorPtr(GErrorPtr&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  GErrorPtr& operator=(GErrorPtr&& other) noexcept {
    reset();
    error_ = std::exchange(other.error_, nullptr);
    return *this;
  }
  ~GErrorPtr() { reset(); }

  GError** out() {
    reset();
    return &error_;
  }
  GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ && error_->message ? error_->message : std::string(); }
  void reset() {
    if (error_) g_error_free(error_);
    error_ = nullptr;
  }

 private:
  GError* error_ = nullptr;
};

// GLib values that are not GObjects (GUri, GKeyFile, GVariant, ...): each
// has its own unref or free function, named here once so that the type
// system rejects a mismatched one (g_object_unref on a GVariant, say).
template <typename T, void (*Unref)(T*)>
struct GBoxedUnref {
  void operator()(T* value) const {
    if (value) Unref(value);
  }
};

// Owns one reference to, or the only copy of, such a value. Types of the
// toolkits (GTK, WebKit) use it directly where they are needed, so that this
// header stays free of them.
template <typename T, void (*Unref)(T*)>
using GBoxedPtr = std::unique_ptr<T, GBoxedUnref<T, Unref>>;

using GBytesPtr = GBoxedPtr<GBytes, g_bytes_unref>;
using GDateTimePtr = GBoxedPtr<GDateTime, g_date_time_unref>;
using GDBusNodeInfoPtr = GBoxedPtr<GDBusNodeInfo, g_dbus_node_info_unref>;
using GHashTablePtr = GBoxedPtr<GHashTable, g_hash_table_unref>;
using GKeyFilePtr = GBoxedPtr<GKeyFile, g_key_file_unref>;
using GMainLoopPtr = GBoxedPtr<GMainLoop, g_main_loop_unref>;
using GMappedFilePtr = GBoxedPtr<GMappedFile, g_mapped_file_unref>;
using GUriPtr = GBoxedPtr<GUri, g_uri_unref>;
// A value from g_variant_ref_sink() or a "transfer full" return; a floating
// value handed straight to a GLib call that sinks it needs no owner.
using GVariantPtr = GBoxedPtr<GVariant, g_variant_unref>;
// The heap iterator of g_variant_get(..., "a...", &iter) and g_variant_iter_new().
using GVariantIterPtr = GBoxedPtr<GVariantIter, g_variant_iter_free>;

}  // namespace shell
