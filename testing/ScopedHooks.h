// ScopedHooks: replaces entries of one hook table (or any process-wide table a test changes, such
// as the file refreshers) for the length of a scope.
//
//   ScopedHooks network(networkHooks());
//   network->requestFile = recordRequest;   // or networkHooks().requestFile = ...
//   ...                                     // the previous table comes back at the scope's end
//
// The guard copies the whole table when it is made and writes that copy back when it goes, so a
// test starts from whatever the installs of its binary filled and leaves exactly that behind.
// clear() puts every entry back to its default, for tests of the defaults.
#pragma once

template <typename Table>
class ScopedHooks {
public:
    explicit ScopedHooks(Table& table) : table_(table), saved_(table) {}
    ~ScopedHooks() { table_ = saved_; }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

    Table* operator->() { return &table_; }
    Table& operator*() { return table_; }
    // Every entry at its default.
    void clear() { table_ = Table(); }

private:
    Table& table_;
    Table saved_;
};
