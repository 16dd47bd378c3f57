#pragma once

#include <mutex>

#include "platform/ILibraryLoader.h"
#include "platform/VendorApi.h"

namespace pv {

// The entry points of the chip vendors' libraries, found on first use and then
// shared by discovery and every poll. A library that cannot be loaded, or that
// lacks an entry point its caller needs, is tried again on the next use.
class VendorLibraries {
  public:
    explicit VendorLibraries(ILibraryLoader& loader) : m_loader(loader) {}
    ~VendorLibraries() { Release(); }

    VendorLibraries(const VendorLibraries&) = delete;
    VendorLibraries& operator=(const VendorLibraries&) = delete;

    struct Plx507 {
        X507GetGPIOFn getGpio = nullptr;
    };
    struct JmEsata {
        JMIdentifyFirmwareFn identifyFirmware = nullptr;
        JMButtonControlFn buttonControl = nullptr;
    };
    struct JmUsb {
        GetDriveListFn getDriveList = nullptr;
        GetUsbIdListFn getUsbIdList = nullptr;
        JMGetButtonLayoutFn getButtonLayout = nullptr;
        JMGetButtonStatusFn getButtonStatus = nullptr;
        ATACBExecuteExFn atacbExecuteEx = nullptr;  // found with the others, never called
    };
    struct Sp216 {
        EnumDeviceHandleFn enumDeviceHandle = nullptr;
        Set_Get_GPIO_IndexFn setGetGpioIndex = nullptr;
        CloseDeviceFn closeDevice = nullptr;
    };

    // Each returns nullptr when the library or an entry point it must have is
    // missing. The returned record stays valid until Release().
    const Plx507* PLx507();
    // JMESata's two entry points serve different callers; each checks its own.
    const JmEsata* JMESata();
    const JmUsb* JMUsbDll();
    const Sp216* sp216();

    // What the window does when it closes: sp216's device is closed and the
    // library freed, JMUsbDll is freed; PLx507 and JMESata stay loaded.
    void Release();

  private:
    void* Open(const char* fileName);
    template <class Fn>
    Fn Entry(void* library, const char* name) {
        return reinterpret_cast<Fn>(m_loader.Symbol(library, name));
    }

    ILibraryLoader& m_loader;
    std::mutex m_mutex;  // polls for key checks and notifications run on worker threads

    void* m_plx507Lib = nullptr;
    void* m_jmEsataLib = nullptr;
    void* m_jmUsbLib = nullptr;
    void* m_sp216Lib = nullptr;
    Plx507 m_plx507;
    JmEsata m_jmEsata;
    JmUsb m_jmUsb;
    Sp216 m_sp216;
    bool m_plx507Ready = false;
    bool m_jmEsataReady = false;
    bool m_jmUsbReady = false;
    bool m_sp216Ready = false;
};

}  // namespace pv
