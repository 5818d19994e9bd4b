#pragma once
// Makes the calling thread meet the files' permission bits as every user does, also when the
// tests run as root (as in CI): the capabilities that let root pass over the bits leave the
// thread's effective set for the life of the object. They stay permitted and come back at the
// end. Children started meanwhile get their own capabilities as usual.
#ifdef _WIN32
// Windows has no capabilities to set aside: its access lists already apply to every user.
class PermissionBitsApply {
public:
  bool active() const { return true; }
};
#else
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionBitsApply {
public:
  PermissionBitsApply() {
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
      reduced[i] = m_saved[i];
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      reduced[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~PermissionBitsApply() {
    if (m_active) ::syscall(SYS_capset, &m_header, m_saved);
  }
  PermissionBitsApply(const PermissionBitsApply&) = delete;
  PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

  // False when the capabilities could not be changed: the bits may not hold for root then.
  bool active() const { return m_active; }

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3]{};
  bool m_active = false;
};
#endif
