#pragma once
// The extraction core as the Windows side sees it. The core names a method
// CreateFile, which windows.h would turn into CreateFileW; every file of the
// module includes the core through here.
#include <windows.h>
#undef CreateFile
#include "SfxCore.h"
