// A thread that follows a file another thread is writing: it reads each written stretch back
// from the system's cache for the file's digest, and has the system start writing the stretch
// to the disk. On a fast link the transfer keeps the writing thread busy, so the digest and the
// disk's bookkeeping go beside it instead of after it.
#pragma once

#include "file_digest.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vellumark {

class WriteFollower {
public:
    // Follows the file at path, which the writer has created; takes its digest when asked.
    WriteFollower(const QString& path, bool digest);
    // Stops at once, whatever is left, and waits for the thread.
    ~WriteFollower();
    WriteFollower(const WriteFollower&) = delete;
    WriteFollower& operator=(const WriteFollower&) = delete;

    // The first bytes of the file are written and handed to the system.
    void written(qint64 bytes);
    // The file is complete at bytes: the rest is taken in while the caller goes on.
    void close(qint64 bytes);
    // After close(): waits for the thread. The digest of the whole file; nothing when none was
    // asked for or the file could not be read back to its end.
    std::optional<FileDigest> digest();

private:
    void _run();
    // Reads and hashes the file from where the thread stands up to end; false when it cannot.
    bool _hash_to(qint64 end);
    void _start_writeback(qint64 end);

    // The thread's own.
    QFile _file;
    std::optional<Sha256> _hash; // empty when no digest is asked for, or reading failed
    std::vector<char> _block;
    qint64 _followed = 0; // what the thread has dealt with
    qint64 _handed_to_disk = 0;

    std::mutex _mutex;
    std::condition_variable _wake;
    qint64 _available = 0; // guarded by _mutex, as is _closed
    bool _closed = false;
    std::atomic<bool> _stopped = false;
    std::thread _thread;
};

} // namespace vellumark
