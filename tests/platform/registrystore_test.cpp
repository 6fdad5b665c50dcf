/*
 * Checks that a new store already answers for the shell folders, with paths below the root it was
 * given, and that stored values keep their type and bytes.
 */
#include "platform/core/registrystore.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RegistryStore, ShellFoldersDefaultBelowTheSuiteRoot)
{
    RegistryStore store("/srv/velmora");
    const auto favorites = store.value(RegRoot::CurrentUser, kShellFoldersKey, "Favorites");
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->type, RegType::Sz);
    EXPECT_EQ(favorites->data, QByteArray("/srv/velmora/Favorites"));
    // Neither the key's nor the value's name depends on case.
    const auto history = store.value(RegRoot::CurrentUser, QString(kShellFoldersKey).toUpper(), "HISTORY");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->data, QByteArray("/srv/velmora/History"));
    EXPECT_FALSE(store.value(RegRoot::LocalMachine, kShellFoldersKey, "Favorites"));
}

TEST(RegistryStore, KeepsTypeAndRawBytes)
{
    RegistryStore store("/r");
    // The length is given because the data holds a zero byte, where a plain C string would end: 2
    // + 1 + 4 = 7 bytes. The trailing backslash here and the forward slash in the next call name
    // the same key.
    store.setValue(RegRoot::CurrentUser, "Software\\Test\\", "Raw", {RegType::Sz, QByteArray("/x\0more", 7)});
    store.setValue(RegRoot::CurrentUser, "Software/Test", "Exp", {RegType::ExpandSz, "%HOME%"});
    const auto raw = store.value(RegRoot::CurrentUser, "software\\test", "raw");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->data.size(), 7);
    EXPECT_EQ(store.value(RegRoot::CurrentUser, "Software\\Test", "Exp")->type, RegType::ExpandSz);
    EXPECT_TRUE(store.hasKey(RegRoot::CurrentUser, "Software\\Test"));
    store.removeValue(RegRoot::CurrentUser, "Software\\Test", "RAW");
    EXPECT_FALSE(store.value(RegRoot::CurrentUser, "Software\\Test", "Raw"));
}
