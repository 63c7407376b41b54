#pragma once
// tarvelo-rsrc's engine: reads a PE32/PE32+ file's resource tree and .ico
// files, puts an icon group or version information in, and writes the file
// back with everything after the image (an installer's block and archive)
// kept as it was. One header per job; this one brings them all.
#include "rsrc/Command.h"          // the command: arguments, the whole request
#include "rsrc/FormatError.h"      // what every reader throws
#include "rsrc/IconFile.h"         // .ico files
#include "rsrc/IconGroup.h"        // an icon group put into a tree
#include "rsrc/PeLayout.h"         // headers, sections, checksum
#include "rsrc/PeRebuild.h"        // the image written around a new tree
#include "rsrc/ResourceTree.h"     // the tree: read, edited, laid out
#include "rsrc/VersionResource.h"  // VS_VERSION_INFO
