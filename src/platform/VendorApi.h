#pragma once

// Entry points of the chip vendors' libraries (C calling convention). Where a
// vendor call takes an open handle, it is a file descriptor.
extern "C" {
// libPLx507.so
typedef int (*X507GetGPIOFn)(int letter, unsigned char* state);
// libJMESata.so
typedef int (*JMIdentifyFirmwareFn)(int volumeFd, int one, int* id, int* extra);
typedef int (*JMButtonControlFn)(int diskFd, int one, unsigned char* pressed);
// libJMUsbDll.so; ids holds max entries of 64 bytes.
typedef int (*GetDriveListFn)(char* buffer, int size);
typedef int (*GetUsbIdListFn)(char* ids, int max);
typedef int (*JMGetButtonLayoutFn)(const char* id, unsigned char* record, int size);
typedef int (*JMGetButtonStatusFn)(const char* id, unsigned char* record, int size);
typedef int (*ATACBExecuteExFn)(void);
// libsp216.so; EnumDeviceHandle returns -1 when there is no device j.
typedef long (*EnumDeviceHandleFn)(void* match, int one, int j);
typedef int (*Set_Get_GPIO_IndexFn)(int a, int b, unsigned char* state, long handle);
typedef void (*CloseDeviceFn)(void);
}

namespace pv::vendor {
inline constexpr const char* kPLx507 = "libPLx507.so";
inline constexpr const char* kJMESata = "libJMESata.so";
inline constexpr const char* kJMUsbDll = "libJMUsbDll.so";
inline constexpr const char* kSp216 = "libsp216.so";
}  // namespace pv::vendor
