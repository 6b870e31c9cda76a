/*
 * Wraps GLib and GIO resources in owners that release them on destruction, so early returns need
 * no cleanup code. The reference wrappers can be moved but not copied, while the error slot and
 * the context stay where they were made.
 */
#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>

namespace verbolt {

// One reference to a GObject, dropped once.
template <typename T>
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over the caller's reference without adding one; a borrowed pointer needs its own
  // g_object_ref first.
  explicit ObjectRef(T* owned) : object_(owned) {}
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef&& other) noexcept {
    // The former object moves into other and is released when that is destroyed, not here.
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectRef() {
    if (object_ != nullptr) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A GVariant answer, unreferenced once.
class VariantRef {
 public:
  VariantRef() = default;
  // Expects a full reference, as a D-Bus reply is; a floating value is not sunk here.
  explicit VariantRef(GVariant* owned) : variant_(owned) {}
  VariantRef(const VariantRef&) = delete;
  VariantRef& operator=(const VariantRef&) = delete;
  VariantRef(VariantRef&& other) noexcept : variant_(std::exchange(other.variant_, nullptr)) {}
  VariantRef& operator=(VariantRef&& other) noexcept {
    std::swap(variant_, other.variant_);
    return *this;
  }
  ~VariantRef() {
    if (variant_ != nullptr) g_variant_unref(variant_);
  }
  GVariant* get() const { return variant_; }
  explicit operator bool() const { return variant_ != nullptr; }

 private:
  GVariant* variant_ = nullptr;
};

// The GError a call may set, freed once.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }
  // For one failing call per slot: GLib expects the error pointer to be null on entry, and nothing
  // here resets it.
  GError** out() { return &error_; }
  const GError* get() const { return error_; }
  std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

// A main context of the calling thread's own, its default while this lives, so signals and
// time-outs reach only the loop below.
class OwnMainContext {
 public:
  OwnMainContext() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
  }
  OwnMainContext(const OwnMainContext&) = delete;
  OwnMainContext& operator=(const OwnMainContext&) = delete;
  // The pop must run on the thread that pushed, with this context on top, so nested contexts have
  // to end in reverse order.
  ~OwnMainContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

}  // namespace verbolt
