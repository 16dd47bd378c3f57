#pragma once

#include <type_traits>

#include "platform/VendorApi.h"

#define PV_VENDOR_EXPORT extern "C" __attribute__((visibility("default")))

// Each entry point keeps exactly the signature the program calls it with.
#define PV_CHECK_SIGNATURE(function, type) \
    static_assert(std::is_same_v<decltype(&function), type>, #function " has the wrong signature")
