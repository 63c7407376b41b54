// Who may write the temporary folder. Wine keeps no DACL, so the choice is
// checked here: an elevated run's folder must leave nothing writable to the
// user's own SID or to the folder's owner (whose implicit right to change
// the DACL would give the rest back), or the user's unelevated processes
// could change a program before the run starts it elevated.
#include <gtest/gtest.h>

#include "TemporaryAcl.h"

using sfx::TemporaryAce;
using sfx::TemporaryFolderAcl;

namespace {

// -1: no entry for `who`; 0: read only; 1: write.
int Grant(const sfx::TemporaryAcl& acl, TemporaryAce::Who who) {
  int found = -1;
  for (int i = 0; i < acl.count; ++i) {
    if (acl.aces[i].who != who) continue;
    EXPECT_EQ(found, -1) << "two entries for " << int(who);
    found = acl.aces[i].write ? 1 : 0;
  }
  return found;
}

struct Case {
  bool elevated;
  int user, system, administrators, ownerRights;
};

TEST(TemporaryFolderAcl, WritableOnlyByWhoeverTheRunsTokenNeeds) {
  const Case kCases[] = {
      // Unelevated: the user's own run writes its folder; no owner entry needed.
      {false, 1, 1, 1, -1},
      // Elevated: the user (and the owner, whoever that is) may only read.
      {true, 0, 1, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.elevated ? "elevated" : "unelevated");
    const sfx::TemporaryAcl acl = TemporaryFolderAcl(c.elevated);
    ASSERT_LE(acl.count, sizeof acl.aces / sizeof acl.aces[0]);
    EXPECT_EQ(Grant(acl, TemporaryAce::User), c.user);
    EXPECT_EQ(Grant(acl, TemporaryAce::System), c.system);
    EXPECT_EQ(Grant(acl, TemporaryAce::Administrators), c.administrators);
    EXPECT_EQ(Grant(acl, TemporaryAce::OwnerRights), c.ownerRights);
  }
}

}  // namespace
