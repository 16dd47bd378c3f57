/*
 * Looks up the vendor libraries' entry points on demand and keeps them in one record per library.
 * Each accessor takes the mutex, loads its library if no handle is held, fills the record and
 * returns its address, or nullptr on failure. The ready flag skips this work on later calls. The
 * mutex covers the lookup only, not calls made through a returned record, so Release() must come
 * after the last of those.
 */
#include "core/devices/VendorLibraries.h"

namespace pv {

// Runs with m_mutex already held by the accessor; std::mutex is not recursive, so it must not lock
// again.
void* VendorLibraries::Open(const char* fileName) {
    if (void* library = m_loader.Find(fileName)) return library;
    return m_loader.Load(fileName);
}

const VendorLibraries::Plx507* VendorLibraries::PLx507() {
    std::lock_guard lock(m_mutex);
    if (!m_plx507Ready) {
        if (!m_plx507Lib) m_plx507Lib = Open(vendor::kPLx507);
        if (!m_plx507Lib) return nullptr;
        m_plx507.getGpio = Entry<X507GetGPIOFn>(m_plx507Lib, "X507GetGPIO");
        // When the entry is missing the handle is kept, so the next call repeats only the symbol
        // lookup, not the load.
        m_plx507Ready = m_plx507.getGpio != nullptr;
    }
    return m_plx507Ready ? &m_plx507 : nullptr;
}

const VendorLibraries::JmEsata* VendorLibraries::JMESata() {
    std::lock_guard lock(m_mutex);
    if (!m_jmEsataReady) {
        if (!m_jmEsataLib) m_jmEsataLib = Open(vendor::kJMESata);
        if (!m_jmEsataLib) return nullptr;
        m_jmEsata.identifyFirmware =
            Entry<JMIdentifyFirmwareFn>(m_jmEsataLib, "JMIdentifyFirmware");
        m_jmEsata.buttonControl = Entry<JMButtonControlFn>(m_jmEsataLib, "JMButtonControl");
        // Set even if a lookup gave null, so either pointer may be null in the returned record.
        m_jmEsataReady = true;
    }
    return &m_jmEsata;
}

const VendorLibraries::JmUsb* VendorLibraries::JMUsbDll() {
    std::lock_guard lock(m_mutex);
    if (!m_jmUsbReady) {
        if (!m_jmUsbLib) m_jmUsbLib = Open(vendor::kJMUsbDll);
        if (!m_jmUsbLib) return nullptr;
        m_jmUsb.getButtonLayout = Entry<JMGetButtonLayoutFn>(m_jmUsbLib, "JMGetButtonLayout");
        m_jmUsb.getButtonStatus = Entry<JMGetButtonStatusFn>(m_jmUsbLib, "JMGetButtonStatus");
        m_jmUsb.getDriveList = Entry<GetDriveListFn>(m_jmUsbLib, "GetDriveList");
        m_jmUsb.getUsbIdList = Entry<GetUsbIdListFn>(m_jmUsbLib, "GetUsbIdList");
        m_jmUsb.atacbExecuteEx = Entry<ATACBExecuteExFn>(m_jmUsbLib, "ATACBExecuteEx");
        // atacbExecuteEx is left out of the test: a library without it still counts as ready.
        m_jmUsbReady = m_jmUsb.getButtonLayout && m_jmUsb.getButtonStatus && m_jmUsb.getDriveList &&
                       m_jmUsb.getUsbIdList;
    }
    return m_jmUsbReady ? &m_jmUsb : nullptr;
}

const VendorLibraries::Sp216* VendorLibraries::sp216() {
    std::lock_guard lock(m_mutex);
    if (!m_sp216Ready) {
        if (!m_sp216Lib) m_sp216Lib = Open(vendor::kSp216);
        if (!m_sp216Lib) return nullptr;
        m_sp216.enumDeviceHandle = Entry<EnumDeviceHandleFn>(m_sp216Lib, "EnumDeviceHandle");
        m_sp216.setGetGpioIndex = Entry<Set_Get_GPIO_IndexFn>(m_sp216Lib, "Set_Get_GPIO_Index");
        m_sp216.closeDevice = Entry<CloseDeviceFn>(m_sp216Lib, "CloseDevice");
        m_sp216Ready = m_sp216.enumDeviceHandle && m_sp216.setGetGpioIndex && m_sp216.closeDevice;
    }
    return m_sp216Ready ? &m_sp216 : nullptr;
}

void VendorLibraries::Release() {
    std::lock_guard lock(m_mutex);
    if (m_sp216Lib) {
        // Must precede Unload, since the pointer leads into the library's code. It is null if the
        // library loaded but lacked this entry.
        if (m_sp216.closeDevice) m_sp216.closeDevice();
        m_loader.Unload(m_sp216Lib);
        m_sp216Lib = nullptr;
        m_sp216 = {};
        m_sp216Ready = false;
    }
    if (m_jmUsbLib) {
        m_loader.Unload(m_jmUsbLib);
        m_jmUsbLib = nullptr;
        m_jmUsb = {};
        // With handle and flag cleared, a second Release() skips this block, and a later
        // JMUsbDll() loads afresh.
        m_jmUsbReady = false;
    }
}

}  // namespace pv
