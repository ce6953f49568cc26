// The request kinds a hosted client hands to the host: sixteen tokens in their fixed order, the
// last one the remote-control kind that needs a right of its own.
#include <gtest/gtest.h>

#include "base/TStringList.h"
#include "client/Host.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace request_kinds_test {

namespace {

using testing_support::bytes;

TEST(RequestKinds, SixteenKindsInTheirOrder) {
    const TStringList& kinds = requestKinds();
    ASSERT_EQ(kinds.count(), 16);
    EXPECT_EQ(bytes(kinds.joinTokens()),
              "folderconfig,folders,folder,rights,comments,ban,irc,lister,pmservers,pmserverplayers,"
              "pmunmapserver,pmguilds,pmguildplayers,pmunmapguild,packageinfo,clientrc");
    EXPECT_EQ(kinds.indexOf(TString("folder")), 2);
    EXPECT_EQ(kinds.indexOf(TString("Folder")), -1) << "kinds compare exactly";
    EXPECT_EQ(&kinds, &requestKinds()) << "built once";
}

}  // namespace

}  // namespace request_kinds_test
