#pragma once
// Who may do what in the temporary folder: plain data, so the choice is
// tested natively (wine keeps no DACL); Cleanup.cpp turns it into one.

namespace sfx {

struct TemporaryAce {
  // OwnerRights stands for the folder's owner, whose implicit right to
  // change the DACL it replaces.
  enum Who : unsigned char { User, System, Administrators, OwnerRights } who;
  bool write;  // full control; otherwise read and traverse only
};

struct TemporaryAcl {
  TemporaryAce aces[4];
  unsigned char count;
};

// Unelevated: the user, SYSTEM and Administrators, all in full. Elevated:
// the same user's unelevated processes carry its SID too, so it (and the
// folder's owner, whoever that is) may only read what the run will start.
constexpr TemporaryAcl TemporaryFolderAcl(bool elevated) {
  if (!elevated)
    return {{{TemporaryAce::User, true}, {TemporaryAce::System, true}, {TemporaryAce::Administrators, true}}, 3};
  return {{{TemporaryAce::User, false},
           {TemporaryAce::System, true},
           {TemporaryAce::Administrators, true},
           {TemporaryAce::OwnerRights, false}},
          4};
}

}  // namespace sfx
