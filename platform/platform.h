// The operating-system services the three programs use, behind one small interface.
// posix/ and win32/ hold the two implementations; no other code includes an OS header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Names

#ifdef _WIN32
inline constexpr bool is_windows = true;
inline constexpr char path_separator = '\\';
inline constexpr std::string_view exe_suffix = ".exe";
#else
inline constexpr bool is_windows = false;
inline constexpr char path_separator = '/';
inline constexpr std::string_view exe_suffix = "";
#endif

// Text that names a file is UTF-8, and these convert it to and from the file-system layer; neither
// ever fails. Elsewhere than on Windows a name is its bytes, whatever they are. On Windows a part of
// a path (between separators) that is not valid UTF-8 is taken in the ANSI code page, as the
// system's ANSI file functions take it: an archive's entry name made on a system of that code page
// names the file it named there, and distinct names stay distinct. from_path always gives UTF-8, so
// such a name comes back from a folder listing as the UTF-8 of its characters.
std::filesystem::path to_path(std::string_view text);
std::string from_path(const std::filesystem::path& path);

// A text that is the same for two paths that the file system takes for one name: separators
// made one, doubled ones and "." components dropped; on Windows also the dots and blanks that end
// a component, and letter case folded, as its file names do not tell case apart. Only the
// spelling is compared: links and other names of one file give other texts.
std::string file_name_key(const std::filesystem::path& path);

// Text read from a settings or data file that people edit by hand (config.ini, the alias file):
// UTF-8 stays as it is. On Windows, text that is not valid UTF-8 was written in the ANSI code page
// and is converted from it.
std::string settings_text_to_utf8(std::string_view text);
// True where settings_text_to_utf8 takes the text in the ANSI code page: on Windows, for text
// that is not valid UTF-8; never elsewhere.
bool settings_text_is_ansi(std::string_view text);
// UTF-8 text for a settings file that was read in the ANSI code page, so that it is written back
// in that form: converted to the code page on Windows; elsewhere the bytes stay as they are.
std::string settings_text_to_ansi(std::string_view utf8);

// The running program's own file (for settings kept beside it).
std::filesystem::path executable_path();

// The program's command-line arguments after its name, as UTF-8 text. On Windows they are
// taken from the wide command line, so names outside the ANSI code page arrive whole.
std::vector<std::string> program_arguments(int argc, char** argv);

// ---------------------------------------------------------------------------------------------
// Keyboard
//
// Keys are delivered the way the Windows console keyboard delivers them: one byte per call,
// an extended key as 0xE0 followed by its code (0x48 up, 0x50 down, 0x4B left, 0x4D right,
// 0x49 Page Up, 0x51 Page Down, 0x47 Home, 0x4F End), Enter as 0x0D, Escape as 0x1B.
// When standard input is not a terminal, keys are the bytes read from it with the same
// translation of escape sequences; once it has ended, a key is always waiting and reads as
// Escape, so that scripted runs always end.

inline constexpr int key_extended = 0xE0;
inline constexpr int key_enter = 0x0D;
inline constexpr int key_escape = 0x1B;

// True when a key can be read at once.
bool key_waiting();
// True when a key is waiting now or arrives within the timeout.
bool key_waiting_within(std::int64_t timeout_ns);
// Reads one key without echo, waiting for it.
int read_key();
// Reads one whole line in the terminal's own line mode (echo and line editing on), without its
// line end; the next key wait goes back to reading keys. Empty optional once input has ended. What
// a Windows console gives in its input code page is returned as UTF-8; other input as its bytes.
std::optional<std::string> read_line();

// ---------------------------------------------------------------------------------------------
// Text output
//
// Everything the three programs print goes through write_text, so that it arrives in order. A file
// or a pipe gets the text's bytes exactly as they are (the manager reads tessary's output so, and
// so do tests); standard output keeps them in its buffer until flush_output, a line of the error
// stream or a child process. A Windows console is given the text's characters instead, through the
// wide console call, and its code page is left as it is: UTF-8 as it is; the code page 437 bytes of
// a box frame (box_chars), a word made of them alone, as the frame's characters; and any other
// byte as to_path takes a name (an archive's entry name in the ANSI code page shows as the
// characters of the file's name). Elsewhere a terminal gets the bytes.

enum class Stream { output, error };

void write_text(std::string_view text, Stream stream = Stream::output);
void flush_output();

// ---------------------------------------------------------------------------------------------
// Console

void clear_screen();
void set_title(std::string_view title);
// "1f", "2f" and "4f": bright white on blue, green and red.
void set_colour(std::string_view code);
// The command processor's "pause": its prompt and one key.
void pause();

// Frame characters of text boxes: code page 437 bytes on Windows, their UTF-8 equivalents
// elsewhere. Each one fills one column of the screen whatever its byte count.
struct BoxChars {
    std::string_view top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
#ifdef _WIN32
inline constexpr BoxChars box_chars{"\xC9", "\xBB", "\xC8", "\xBC", "\xCD", "\xBA"};
#else
inline constexpr BoxChars box_chars{"\u2554", "\u2557", "\u255A", "\u255D", "\u2550", "\u2551"};
#endif

// ---------------------------------------------------------------------------------------------
// Child processes
//
// A child is started from an argument vector, never through a shell: every element reaches it
// as one argument, whatever blanks, quotes or shell characters it holds. The call waits for the
// child to end. Its standard input is this program's console when standard input is a
// terminal, and the null device otherwise, so that a child never eats the keys of a script.

enum class Output {
    inherit,       // the child writes to this program's stream
    discard,       // to the null device
    capture,       // into ChildResult::output
    join_output,   // error stream only: goes wherever standard output goes
    filter_lines,  // standard output only: lines holding ChildOptions::filter_word are shown
};

struct ChildOptions {
    Output out = Output::inherit;
    Output err = Output::inherit;
    std::string filter_word;
    // Bytes fed to the child's standard input instead of the console or null device (tests).
    std::optional<std::string> input;
};

struct ChildResult {
    bool started = false;  // false: the program could not be started
    int exit_code = -1;    // the child's exit status; 128 + signal number for a signal
    std::string output;    // what was captured
    // The child's largest resident size in bytes; 0 where unknown (Windows). On Linux it is at
    // least the parent's own largest size, since the child starts in the parent's memory.
    std::uint64_t peak_memory = 0;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Quotes one argument by the rules the C runtime uses to split a Windows command line.
std::string quote_windows_argument(std::string_view argument);

// The number the system gives this process: the one the hidden names of its new files carry.
std::uint64_t current_process_id();
// The file names of this project's three programs, without the ".exe" they end in on Windows.
inline constexpr std::array<std::string_view, 3> project_programs = {"tavrocModManager", "tessary",
                                                                     "tavrocArchiveTool"};
// True when a process of that number runs now one of the programs named, or may: one whose
// program the system will not name (of another user, say) counts. A program is told by the file
// name of its executable (on Windows without ".exe", letter case aside); a program whose file
// was replaced or removed since it started keeps its name. The system gives the number of a
// process that has ended to new processes of any program, so a hidden file that names a process
// may be being written only while that process runs one of the programs that write such files.
bool process_runs_program(std::uint64_t id, std::span<const std::string_view> programs);

// ---------------------------------------------------------------------------------------------
// Registry

enum class RegistryStatus { ok, open_failed, read_failed, not_a_string };

// Reads a string value below HKEY_LOCAL_MACHINE in the 64-bit view through the wide functions,
// so that a value in any language arrives whole, as UTF-8; at most 511 characters.
// Systems without a registry answer open_failed.
RegistryStatus read_registry_string(const std::string& subkey, const std::string& value_name,
                                    std::string& result);

// ---------------------------------------------------------------------------------------------
// Replacing files
//
// A file the user owns is never rewritten in place: its new content goes to a new file beside
// it, hidden by a leading "." and named after the target, the process and a counter (the target's
// name is shortened where the whole would pass the system's limit on a name). Once complete, the
// new file is flushed to the disk and renamed over the target. Until commit() succeeds, and
// whenever a step fails, the target stays exactly as it was; the new file is removed when the
// object goes away without a successful commit. error() then names the cause in the system's
// words ("No space left on device", "Permission denied"); the caller names the path. A target
// that does not exist yet is made the same way, so that it appears only once whole.
//
// Windows hides no file for its leading ".": there the files under these hidden names (new files,
// old ones kept or set aside) also carry the system's hidden attribute, and a file never keeps it
// once it takes a name of the user's (commit, rename_over), even where the file it replaces was
// hidden. A second name of a file that still stands at its own name shows, as the two names share
// one set of attributes.
//
// A run that writes many files takes each complete new file over (hand_over) and puts them in
// place itself with make_durable and rename_over, waiting for the disk once for all of them.

class FileReplacement {
  public:
    explicit FileReplacement(std::filesystem::path target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the new file beside the target. A target that cannot be replaced (a folder, a file
    // that may not be written) is refused here, as writing it in place would be; once
    // target_writable() has passed, open() trusts it and does not ask again.
    bool open();
    // The check open() makes first: false (with error()) when the target is a folder, or exists
    // but may not be written. A caller that must refuse such a target before it opens asks this
    // itself.
    bool target_writable();
    // After target_writable(): something stands at the target's name.
    bool target_exists() const { return target_exists_; }
    bool write(const void* bytes, std::size_t size);
    // Writes over bytes already written, from offset; later write() calls go on where they were.
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t size);
    // Flushes and closes the new file and renames it over the target.
    bool commit();
    // Closes the complete new file and hands it over: its path, which the caller puts in place
    // (rename_over) or removes (remove_new_file) from now on; the target stays as it was until
    // then. With to_be_made_durable, the system starts writing the file's data to the disk now,
    // so that make_durable has less to wait for. An empty path (and the new file removed) when
    // closing fails.
    std::filesystem::path hand_over(bool to_be_made_durable);
    // Removes the new file; the target is left as it was.
    void abandon();
    const std::string& error() const { return error_; }

  private:
    struct State;
    std::filesystem::path target_;
    State* state_;  // the new file while it is written
    std::string error_;
    bool found_writable_ = false;  // target_writable() has passed
    bool target_exists_ = false;
};

// Where a file written at path lies when path is a symbolic link: the file the link points to,
// through every further link (it need not exist yet); any other path is given back as it is. A
// caller that keeps a link the user made writes there, so that the link stays and leads to the
// new file; a FileReplacement given path itself replaces the link with a plain file.
std::filesystem::path link_destination(const std::filesystem::path& path);

// Makes the data of complete, closed files durable: one sync of each file system they lie on
// where the system has such a call, else one flush per file. One entry per file: empty when its
// data are on the disk, else the cause in the system's words.
std::vector<std::string> make_durable(const std::vector<std::filesystem::path>& files);

// Renames a new file (or an old one kept aside) over its target (replacing the target when it is
// there), without the hidden attribute; false with the cause when the target stays as it was.
bool rename_over(const std::filesystem::path& new_file, const std::filesystem::path& target,
                 std::string& error);

// Removes a new file that was handed over; nothing when it is gone.
void remove_new_file(const std::filesystem::path& new_file);

// Keeps the file (or link) now at target under a hidden name beside it (see hidden_old_name), so
// that rename_over can put it back after target was replaced: a second name of the same file
// where the file system has them, else a copy made durable. An empty path when nothing stands at
// target; on failure an empty path, and error names the cause.
std::filesystem::path keep_old_file(const std::filesystem::path& target, std::string& error);

// Moves the file (or link) now at target to a hidden name beside it (see hidden_old_name), so that
// nothing stands at target until rename_over puts it back or a new file there. An empty path when
// nothing stands at target; on failure (a folder at target, a name that another program holds or
// that is mounted over) an empty path, and error names the cause.
std::filesystem::path set_aside_old_file(const std::filesystem::path& target, std::string& error);

// What tells a file from every other while it exists: two names or links of one file give the
// same identity. None when nothing can be found at path (a link is followed).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);
// True when the two paths name one file: the same name once made absolute (see file_name_key),
// or two names or links of a file that is there.
bool names_one_file(const std::filesystem::path& a, const std::filesystem::path& b);
// True when a file renamed over a would take the place of what stands at b: one name in one
// folder, however the two paths reach that folder. A link at the name itself is not followed, as
// the rename replaces the link, and another name of the same file keeps its bytes.
bool names_one_place(const std::filesystem::path& a, const std::filesystem::path& b);

// Marks a file or folder that was given one of this system's hidden names otherwise than above
// (a claim, a folder set aside) with the hidden attribute, or takes the attribute off one that goes
// back to a name of the user's. Only on Windows, and never on a link; elsewhere nothing is done.
// False, with error, when the attribute could not be changed.
bool set_hidden(const std::filesystem::path& path, bool hidden, std::string& error);

// What keeps a file from being replaced where the system's answer does not tell: on Windows
// "Access denied" stands alike for a file that another program holds open without leave to
// rename it (a game that runs, its archives open) and for a file with the read-only attribute.
// Elsewhere neither keeps a file from being replaced, and the answer is always none.
enum class Obstacle { none, in_use, read_only };
// What stands in the way of replacing the file at target now, for a caller whose replacement of
// it was refused; none when nothing of the kind does (or nothing is there).
Obstacle replacement_obstacle(const std::filesystem::path& target);

// The whole replacement in one call.
bool replace_file(const std::filesystem::path& target, const void* bytes, std::size_t size,
                  std::string& error);

// The hidden name of the new file that replaces target: "." and the target's name, then ".", tag
// and ".new". The target's name is cut, at a whole character, where the whole would pass limit
// units of the system's name text (bytes, or UTF-16 units on Windows). The name alone.
std::filesystem::path hidden_new_name(const std::filesystem::path& target, std::string_view tag,
                                      std::size_t limit = 255);
// The same for a file that stood at target and is kept aside: ".old" in place of ".new".
std::filesystem::path hidden_old_name(const std::filesystem::path& target, std::string_view tag,
                                      std::size_t limit = 255);

// What a name that hidden_new_name or hidden_old_name made with a run's tag (its process number,
// ".", a counter) tells: the target's name (cut short where the whole was long), the process
// and the counter, and whether it is a new file or an old one kept aside. Nothing for a name of
// any other form: only digits stand for the process and the counter.
struct HiddenName {
    std::string target;  // UTF-8
    std::uint64_t process = 0;
    std::uint64_t counter = 0;
    bool old = false;
};
std::optional<HiddenName> parse_hidden_name(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Large buffers
//
// Memory for a large buffer that is written soon after it is made: where the system allows, it
// is backed by large pages, so that its first touch costs a fraction of what small pages cost.
// allocate_large gives nullptr when there is not enough memory; free_large takes the same size.

void* allocate_large(std::size_t bytes);
void free_large(void* memory, std::size_t bytes);

// ---------------------------------------------------------------------------------------------
// Whole files
//
// A regular file's bytes, read-only, valid while the object lives. On Windows the file is mapped
// into memory and read as it is used, straight from the file cache; it is opened so that no other
// program may change it while it is mapped. Other systems cannot keep another program from
// shortening a mapped file, which would end the process at the first byte past the new end, so
// there the file is read into memory (not cleared first), and one that shrinks while it is read
// is refused.

class WholeFile {
  public:
    enum class Failure {
        none,
        missing,      // no such file, or a folder of its path is missing
        not_regular,  // a folder, a pipe, a device: never read
        unreadable,   // cannot be opened or read, or shrank while it was read
        no_memory,    // too large for the memory (or address space) the program can get
    };

    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // False when the file cannot be held; failure() and error() then say why. An empty file has
    // no bytes.
    bool open(const std::filesystem::path& path);
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    Failure failure() const { return failure_; }
    const std::string& error() const { return error_; }

  private:
    void close();

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    Failure failure_ = Failure::none;
    std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Reading a file by position
//
// A regular file opened for reading, read piece by piece where the caller asks. Like a WholeFile
// it is opened without waiting and its type is asked of the open file, so that a pipe or a device
// is refused instead of blocking the run, even one put at the name after another look found a
// file there. On Windows other programs may read and write the file meanwhile, as they may with
// the C runtime's files.

class FileReader {
  public:
    using Failure = WholeFile::Failure;

    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False when the file cannot be read; failure() (never no_memory) and error() then say why.
    bool open(const std::filesystem::path& path);
    bool is_open() const { return handle_ != kClosed; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads into bytes from offset: all of them, fewer only where the file ends. Nothing, with
    // error(), when a read fails.
    std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> bytes);
    void close();
    Failure failure() const { return failure_; }
    const std::string& error() const { return error_; }

  private:
    static constexpr std::intptr_t kClosed = -1;  // no descriptor, INVALID_HANDLE_VALUE

    std::intptr_t handle_ = kClosed;
    std::uint64_t size_ = 0;
    Failure failure_ = Failure::none;
    std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Clock

std::int64_t monotonic_ns();

}  // namespace platform
