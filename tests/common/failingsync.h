#pragma once

// Makes the syncs of this process's files fail as they do on a disk whose writes are lost: while
// a FailingSync lives, fsync and fdatasync answer EIO. A test program that uses it has the C
// library's two functions replaced by those of failingsync.cpp, which pass every call on
// otherwise.
class FailingSync
{
public:
    FailingSync();
    ~FailingSync();
    FailingSync(const FailingSync &) = delete;
    FailingSync &operator=(const FailingSync &) = delete;
};
