#pragma once

#include <QtGlobal>

// 1 where the receive path reads in batches (recvmmsg) and the route lookup asks the kernel
// over netlink; 0 where both go through Qt. KELTO_PORTABLE_NETWORK builds the Qt paths on Linux
// too, so the code the other systems run is compiled and tested here. What the Linux kernel
// itself does differently (IP_MULTICAST_ALL, the source address on sending) still follows
// Q_OS_LINUX: a portable build on Linux runs on that kernel.
#if defined(Q_OS_LINUX) && !defined(KELTO_PORTABLE_NETWORK)
#define KELTO_LINUX_NETWORK 1
#else
#define KELTO_LINUX_NETWORK 0
#endif
