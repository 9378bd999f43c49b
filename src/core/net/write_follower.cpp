#include "net/write_follower.h"

#include <algorithm>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace vellumark {

namespace {

constexpr qint64 READ_BLOCK_BYTES = qint64(256) << 10;
// Whole stretches handed to the disk at a time: small enough that the final sync has little
// left, large enough that the disk gets long runs.
constexpr qint64 WRITEBACK_STEP = qint64(4) << 20;

} // namespace

WriteFollower::WriteFollower(const QString& path, bool digest)
    : _file(path) {
    // The system's own buffering only: the file is read in large blocks.
    if (_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && digest) {
        _hash.emplace();
        _block.resize(size_t(READ_BLOCK_BYTES));
    }
    _thread = std::thread([this] { _run(); });
}

WriteFollower::~WriteFollower() {
    {
        const std::lock_guard lock(_mutex);
        _stopped = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

void WriteFollower::written(qint64 bytes) {
    {
        const std::lock_guard lock(_mutex);
        _available = bytes;
    }
    _wake.notify_one();
}

void WriteFollower::close(qint64 bytes) {
    {
        const std::lock_guard lock(_mutex);
        _available = bytes;
        _closed = true;
    }
    _wake.notify_one();
}

std::optional<FileDigest> WriteFollower::digest() {
    if (_thread.joinable())
        _thread.join();
    return _hash ? _hash->finish() : std::nullopt;
}

void WriteFollower::_run() {
    for (;;) {
        qint64 end = 0;
        bool closed = false;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopped || _closed || _available > _followed; });
            if (_stopped)
                return;
            end = _available;
            closed = _closed;
        }
        if (_hash && !_hash_to(end))
            _hash.reset();
        if (end - _handed_to_disk >= WRITEBACK_STEP)
            _start_writeback(end);
        _followed = end;
        if (closed)
            return;
    }
}

bool WriteFollower::_hash_to(qint64 end) {
    for (qint64 at = _followed; at < end && !_stopped;) {
        const qint64 read = _file.read(_block.data(), std::min(qint64(_block.size()), end - at));
        if (read <= 0)
            return false; // the writer said these bytes were there
        _hash->add(_block.data(), qsizetype(read));
        at += read;
    }
    return true;
}

void WriteFollower::_start_writeback(qint64 end) {
#ifdef Q_OS_LINUX
    // Any descriptor of the file will do, also one open for reading.
    if (_file.isOpen())
        ::sync_file_range(_file.handle(), _handed_to_disk, end - _handed_to_disk,
                          SYNC_FILE_RANGE_WRITE);
#endif
    _handed_to_disk = end;
}

} // namespace vellumark
