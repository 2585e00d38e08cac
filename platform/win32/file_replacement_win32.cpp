#include <atomic>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

struct FileReplacement::State : win32::FileBeingWritten {};

namespace {

std::atomic<unsigned> replacement_counter{0};

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target)
    : target_(std::move(target)), state_(new State) {}

FileReplacement::~FileReplacement() {
    delete state_;
}

bool FileReplacement::target_writable() {
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    found_writable_ = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    if (!found_writable_) error_ = win32::error_text(ERROR_ACCESS_DENIED);
    return found_writable_;
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    if (!found_writable_ && !target_writable()) return false;
    const std::wstring stem = target_.filename().native();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename(L"." + stem + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                   std::to_wstring(replacement_counter++) + L".new");
        HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            state_->adopt(handle, std::move(candidate));
            return true;
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error_ = win32::error_text(code);
            return false;
        }
    }
    error_ = win32::error_text(ERROR_FILE_EXISTS);
    return false;
}

bool FileReplacement::write(const void* bytes, std::size_t size) {
    return state_->write(bytes, size, error_);
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    return state_->write_at(offset, bytes, size, error_);
}

bool FileReplacement::commit() {
    if (!state_->is_open()) return win32::refuse_unopened(error_);
    if (!::FlushFileBuffers(state_->handle())) return state_->fail(::GetLastError(), error_);
    if (!state_->close(error_)) return false;
    if (!::MoveFileExW(state_->path().c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return state_->fail(::GetLastError(), error_);
    state_->release();
    return true;
}

bool FileReplacement::commit_into(ReplacementBatch& batch) {
    if (!state_->close(error_)) return false;
    batch.pending_.push_back({state_->release(), target_, 0});
    return true;
}

ReplacementBatch::~ReplacementBatch() {
    abandon();
}

std::vector<ReplacementBatch::Failure> ReplacementBatch::commit() {
    const std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    // Windows flushes no set of files at once for a program without administrator rights: the
    // files are flushed one after the other once all are written, most of their data already on
    // its way by then, and only then renamed.
    std::vector<DWORD> codes(pending.size(), 0);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        HANDLE handle = ::CreateFileW(pending[i].temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle)) codes[i] = ::GetLastError();
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    std::vector<Failure> failures;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (codes[i] == 0 && !::MoveFileExW(pending[i].temporary.c_str(), pending[i].target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            codes[i] = ::GetLastError();
        if (codes[i] == 0) continue;
        ::DeleteFileW(pending[i].temporary.c_str());
        failures.push_back({i, pending[i].target, win32::error_text(codes[i])});
    }
    return failures;
}

void ReplacementBatch::abandon() {
    for (const Pending& file : pending_) ::DeleteFileW(file.temporary.c_str());
    pending_.clear();
}

bool copy_file_replacing(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::string& error) {
    error.clear();
    HANDLE in = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        error = win32::error_text(::GetLastError());
        return false;
    }
    FileReplacement out(target);
    bool done = out.open();
    std::vector<char> buffer(1 << 20);
    while (done) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = win32::error_text(::GetLastError());
            out.abandon();
            done = false;
            break;
        }
        if (got == 0) break;
        done = out.write(buffer.data(), got);
    }
    ::CloseHandle(in);
    if (done) done = out.commit();
    if (!done && error.empty()) error = out.error();
    return done;
}

void FileReplacement::abandon() {
    state_->give_up();
}

}  // namespace platform
