// The device path on Windows, run under wine in CI: the binding of KrvW32.dll by name and by path, its
// exports plain or decorated, the version resource, the engine against the simulated key, key files and
// their permissions, atomic saves and the simulated key's state and lock. A plain program (no Qt): each
// check prints its name and PASS or FAIL; the exit code counts the failures.
#include "common/Xtea.hpp"
#include "device/DeviceLibrary.hpp"
#include "device/FileVersion.hpp"
#include "engine/Engine.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "engine/UpdateKey.hpp"
#include "keysim/StateFile.hpp"
#include "platform/Platform.hpp"
#include "update/FieldUpdate.hpp"

#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

int g_failures = 0;
std::string g_folder; // a fresh folder of this run's own

void check(bool ok, const std::string& what)
{
    std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what.c_str());
    g_failures += ok ? 0 : 1;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string programFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\'));
}

std::string freshFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string folder =
            std::string(temp) + "keravon-test-" + std::to_string(GetTickCount64()) + "-" + std::to_string(attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
    }
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    const HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// Runs a program of this folder with `arguments`; its exit code.
DWORD run(const std::string& program, const std::string& arguments)
{
    std::string command = "\"" + programFolder() + "\\" + program + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 9999;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 9999;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

void bindsTheSimulatedKeyByName()
{
    std::string error;
    const auto library = DeviceLibrary::bind("KrvW32.dll", error);
    check(library != nullptr, "KrvW32.dll is bound by name from the program's folder: " + error);
    if (!library)
        return;
    check(library->simulated(), "the simulated key says so");
    check(library->fileVersion() == "1.15", "its version comes from the resource: " + library->fileVersion());
    uint32_t productId = 0;
    check(library->readProductId(&productId) == 0 && productId == 4660, "the key is found through the binding");
}

void findsPlainAndDecoratedExports()
{
    for (const char* variant : {"decorated-msvc", "decorated-mingw"}) {
        const std::string path = programFolder() + "\\" + variant + "\\KrvW32.dll";
        std::string error;
        const auto library = DeviceLibrary::bind(path, error);
        check(library != nullptr, std::string("the nine operations are found in ") + variant + ": " + error);
        uint32_t productId = 0;
        check(library && library->readProductId(&productId) == 0, std::string(variant) + " answers through them");
    }
    const std::string missing = programFolder() + "\\missing-cryptlock\\KrvW32.dll";
    std::string error;
    check(DeviceLibrary::bind(missing, error) == nullptr && contains(error, "KrvW32.dll") &&
              contains(error, "has no function KrvCryptLock"),
          "a DLL without KrvCryptLock is named with the function: " + error);
    check(DeviceLibrary::bind(g_folder + "\\nothing\\KrvW32.dll", error) == nullptr &&
              contains(error, "nothing\\KrvW32.dll cannot be loaded"),
          "a missing DLL is named: " + error);
}

void readsTheVersionResource()
{
    const std::string folder = programFolder() + "\\";
    check(fileVersionOfFile(folder + "version-1.15.dll") == "1.15", "a DLL of version 1.15 shows 1.15");
    check(fileVersionOfFile(folder + "version-2.17.dll") == "2.17", "a DLL of version 2.17 shows 2.17");
    check(fileVersionOfFile(folder + "version-none.dll") == "0.00", "a DLL without a resource shows 0.00");
    check(fileVersionOfFile(folder + "no-such.dll") == "0.00", "a file that is not there shows 0.00");
}

void engineWorksTheSimulatedKey()
{
    std::string error;
    auto library = DeviceLibrary::bind("KrvW32.dll", error);
    if (!library)
        return check(false, "the engine needs the simulated key: " + error);
    KeyDevice& device = *library;
    uint32_t productId = 0;
    check(engine::lookUp(device, productId) == 0, "the key is looked up");
    std::vector<uint32_t> words(256);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 2654435761u);
    engine::Blocks all;
    all.set();
    check(engine::writeMemory(device, productId, words, all).ok(), "256 words are written");
    std::vector<uint32_t> read(256);
    check(engine::readMemory(device, productId, 256, read.data()).ok() && read == words, "and read back the same");
    check(engine::verifyMemory(device, productId, words, all).ok(), "and verified");
    check(engine::writeCounterList(device, productId, {{5, 77}, {63, 0xFFFFFFFFu}}).ok(), "counters are written");
    std::vector<uint32_t> counters(64);
    check(engine::readCounters(device, productId, 64, counters.data()).ok() && counters[5] == 77 &&
              counters[63] == 0xFFFFFFFFu,
          "and read back");
    const engine::Key key{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    check(engine::writeKey(device, productId, 3, key) == 0, "a key goes into slot 3");
    std::array<uint32_t, 2> block{305419896u, 42u};
    check(engine::crypt(device, productId, 3, 0, block) == 0 &&
              block == xtea::encrypt({305419896u, 42u}, {key[0], key[1], key[2], key[3]}),
          "the key encrypts with XTEA");
}

// A field update's MAC made by the key through the DLL is the one the tool's XTEA makes, on the fixed vector.
void updateMacsAgree()
{
    std::string error;
    auto library = DeviceLibrary::bind("KrvW32.dll", error);
    if (!library)
        return check(false, "the update's MAC needs the simulated key: " + error);
    uint32_t productId = 0;
    check(engine::lookUp(*library, productId) == 0, "the key is looked up");
    const std::array<uint32_t, 4> key{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    check(engine::writeKey(*library, productId, 2, key) == 0, "the authentication key goes into slot 2");
    const update::KeyMac byKey = update::macByKey(*library, productId, 2, "");
    check(byKey.code == 0 && byKey.mac == update::macWithKey("", key) &&
              update::macText(byKey.mac) == KRV_UPDATE_VECTOR,
          "the key's MAC of the empty text is the tool's and the fixed vector: " + update::macText(byKey.mac));
}

// Every key holds a key of its own in its authentication slot: an update for key 9002 made with key 9001's slot
// (through the DLL, as its holder would with the tool) is refused by keravon.exe with nothing written; the one
// the issuer makes with 9002's own key, derived from the master key, applies.
void anotherKeyMakesNoUpdate()
{
    const engine::Key master{0x0BADC0DE, 0x12345678, 0x9ABCDEF0, 0x0F1E2D3C};
    const std::string explicitState = std::getenv("KRV_SIM_STATE") ? std::getenv("KRV_SIM_STATE") : "";
    const auto keyOf = [&](uint32_t serial) {
        keysim::KeyState k = keysim::defaultKey();
        k.config.SerialNumber = serial;
        k.keySlots.at(2) = updatekey::forSerial(master, serial);
        return k;
    };
    const std::string first = g_folder + "\\9001.json";
    const std::string second = g_folder + "\\9002.json";
    check(keysim::saveState(first, keyOf(9001)).empty() && keysim::saveState(second, keyOf(9002)).empty(),
          "keys 9001 and 9002 are made, each with its own slot key");
    const keysim::KeyState before = keyOf(9002);
    update::CoveredState from{before.productId, {}, {before.counters[0]}};
    update::Update u;
    u.serial = 9002;
    u.profile = "Product A";
    u.validUntil = update::daysFromToday(30);
    u.authSlot = 2;
    u.counterCount = 1;
    u.productId = from.productId;
    u.before = update::stateDigest(from);
    update::CoveredState to = from;
    to.counters[0] = 99999;
    u.changes = update::changesBetween(from, to);
    _putenv(("KRV_SIM_STATE=" + first).c_str());
    std::string error;
    {
        auto library = DeviceLibrary::bind("KrvW32.dll", error);
        if (!library)
            return check(false, "the forgery needs the simulated key: " + error);
        u.mac = update::macByKey(*library, before.productId, 2, update::canonicalText(u)).mac;
    }
    const std::string file = g_folder + "\\9002-1.keravon-update";
    check(platform::replaceFile(file, update::encode(u)).empty(), "the update for 9002, made with 9001, is written");
    _putenv(("KRV_SIM_STATE=" + second).c_str());
    const DWORD refused = run("keravon.exe", "--simulated --yes update apply \"" + file + "\"");
    const keysim::LoadResult after = keysim::loadState(second);
    check(refused == 12 && after.state && after.state->counters[0] == before.counters[0],
          "key 9002 refuses it and nothing is written (exit " + std::to_string(refused) + ")");
    u.mac = update::macWithKey(update::canonicalText(u), updatekey::forSerial(master, 9002));
    check(platform::replaceFile(file, update::encode(u)).empty(), "the issuer's update for 9002 is written");
    const DWORD applied = run("keravon.exe", "--simulated --yes update apply \"" + file + "\"");
    const keysim::LoadResult done = keysim::loadState(second);
    check(applied == 0 && done.state && done.state->counters[0] == 99999,
          "key 9002 takes the issuer's (exit " + std::to_string(applied) + ")");
    _putenv(("KRV_SIM_STATE=" + explicitState).c_str());
}

// Grants `group` read access to `path`, beside what is there.
bool grantRead(const std::string& path, WELL_KNOWN_SID_TYPE group)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(group, nullptr, sid, &size))
        return false;
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                              &sd) != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESS_A access{};
    access.grfAccessPermissions = GENERIC_READ;
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPSTR>(sid);
    PACL updated = nullptr;
    const bool ok = SetEntriesInAclA(1, &access, old, &updated) == ERROR_SUCCESS &&
                    SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, updated, nullptr) == ERROR_SUCCESS;
    LocalFree(updated);
    LocalFree(sd);
    return ok;
}

// Whether the file's access list, read back, lets `group` read it.
bool keepsReadFor(const std::string& path, WELL_KNOWN_SID_TYPE group)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!CreateWellKnownSid(group, nullptr, sid, &size) ||
        GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &sd) != ERROR_SUCCESS)
        return false;
    bool found = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(reinterpret_cast<PSID>(&ace->SidStart), sid))
            found = true;
    }
    LocalFree(sd);
    return found;
}

void keyFilesAreTheUsersAlone()
{
    std::string error;
    const auto key = keyfile::generate(error);
    const auto other = keyfile::generate(error);
    check(key && other && *key != *other, "random keys come from BCryptGenRandom, each new: " + error);
    if (!key)
        return;
    const std::string path = g_folder + "\\slot.key";
    const std::string written = keyfile::writeNewFile(path, *key);
    check(written.empty(), "a new key file is written: " + written);
    check(contains(keyfile::writeNewFile(path, *key), "exists already"), "never over an existing one");
    const keyfile::Read mine = keyfile::readFile(path);
    check(mine.key && *mine.key == *key, "the user's own key file is read: " + mine.error);
    const struct {
        WELL_KNOWN_SID_TYPE sid;
        const char* name;
    } groups[] = {
        {WinWorldSid, "Everyone"}, {WinBuiltinUsersSid, "Users"}, {WinAuthenticatedUserSid, "Authenticated Users"}};
    for (const auto& group : groups) {
        const std::string copy = g_folder + "\\" + group.name + ".key";
        keyfile::writeNewFile(copy, *key);
        if (!grantRead(copy, group.sid)) {
            check(false, std::string("read access for ") + group.name + " could not be granted");
            continue;
        }
        if (!keepsReadFor(copy, group.sid)) {
            // wine keeps a file's permissions as its Unix mode, with no place for these two groups.
            std::printf("SKIP  a key file readable by %s (this system keeps no entry for it)\n", group.name);
            continue;
        }
        const keyfile::Read r = keyfile::readFile(copy);
        check(!r.key && contains(r.error, std::string("may be read by ") + group.name),
              std::string("a key file readable by ") + group.name + " is refused: " + r.error);
    }
    const std::string link = g_folder + "\\link.key";
    if (CreateSymbolicLinkA(link.c_str(), "slot.key", 0) &&
        (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const keyfile::Read r = keyfile::readFile(link);
        // wine cannot open a link as itself, so there the refusal names the open instead.
        const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
        check(!r.key && (contains(r.error, "reparse point") || (wine && contains(r.error, "cannot be opened"))),
              "a link to a key file is refused: " + r.error);
    } else {
        std::printf("SKIP  a link to a key file (no symbolic link can be made here: error %lu)\n", GetLastError());
    }
}

void imageFilesAreReplacedWhole()
{
    const std::string path = g_folder + "\\memory.csv";
    check(imagefile::saveText(path, "first\n").empty() && imagefile::saveText(path, "second\n").empty(),
          "an image file is written over");
    std::string text;
    check(imagefile::loadText(path, text).empty() && text == "second\n", "and holds the new text only");
    size_t leftovers = 0;
    for (const std::string& name : filesIn(g_folder))
        leftovers += name.rfind("memory.csv.", 0) == 0;
    check(leftovers == 0, "no temporary file is left beside it");
    // A file readable by its owner alone stays so when it is written over, as the mode does on Linux.
    const std::string mine = g_folder + "\\private.json";
    check(platform::writeNewPrivateFile(mine, "first\n").empty(), "a private file is made");
    const bool privateBefore = !keepsReadFor(mine, WinWorldSid) && !keepsReadFor(mine, WinBuiltinUsersSid);
    check(privateBefore, "the private file is readable by its owner alone");
    check(imagefile::saveText(mine, "second\n").empty(), "the private file is written over");
    check(!keepsReadFor(mine, WinWorldSid) && !keepsReadFor(mine, WinBuiltinUsersSid),
          "and is still readable by its owner alone");
    check(imagefile::loadText(mine, text).empty() && text == "second\n", "with the new text");
}

void theSimulatedKeyKeepsItsStateInLocalAppData()
{
    const std::string explicitState = std::getenv("KRV_SIM_STATE") ? std::getenv("KRV_SIM_STATE") : "";
    _putenv("KRV_SIM_STATE=");
    const keysim::StateLocation where = keysim::stateLocation();
    const char* local = std::getenv("LOCALAPPDATA");
    check(local && where.isDefault && where.path == std::string(local) + "\\keravon\\simulated-key.json",
          "by default the state is %LOCALAPPDATA%\\keravon\\simulated-key.json: " + where.path);
    _putenv(("KRV_SIM_STATE=" + explicitState).c_str());

    // A held lock makes another process wait its bound and give up, then lets it in once released.
    const std::string state = g_folder + "\\lock\\key.json";
    CreateDirectoryA((g_folder + "\\lock").c_str(), nullptr);
    _putenv(("KRV_SIM_STATE=" + state).c_str());
    _putenv("KRV_SIM_LOCK_TIMEOUT_MS=300");
    {
        keysim::StateLock lock(state);
        check(lock.held(), "the state's lock is taken: " + lock.error());
        const DWORD started = GetTickCount();
        const DWORD code = run("keravon-sim.exe", "show");
        const DWORD waited = GetTickCount() - started;
        check(code == 2 && waited >= 250, "another process waits for it, then says it cannot use the state (" +
                                              std::to_string(code) + " after " + std::to_string(waited) + " ms)");
    }
    check(run("keravon-sim.exe", "set-counter 3 99") == 0, "once released, another process changes the key");
    const keysim::LoadResult loaded = keysim::loadState(state);
    check(loaded.state && loaded.state->counters.at(3) == 99, "and the change is in the state file");
    // A writer killed between writing its temporary file and renaming it leaves the file behind; the next
    // call removes it before anything else, so no copy of the keys stays.
    const std::string leftover = state + ".tmp004242";
    const HANDLE h =
        CreateFileA(leftover.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    check(run("keravon-sim.exe", "detach") == 0, "a call after a killed writer succeeds");
    size_t leftovers = 0;
    for (const std::string& name : filesIn(g_folder + "\\lock"))
        leftovers += name.find(".tmp") != std::string::npos;
    check(leftovers == 0, "and no temporary file is left beside the state");
    _putenv("KRV_SIM_LOCK_TIMEOUT_MS=");
    _putenv(("KRV_SIM_STATE=" + explicitState).c_str());
}

} // namespace

int main()
{
    g_folder = freshFolder();
    _putenv(("KRV_SIM_STATE=" + g_folder + "\\simulated-key.json").c_str());
    const std::function<void()> tests[] = {bindsTheSimulatedKeyByName,
                                           findsPlainAndDecoratedExports,
                                           readsTheVersionResource,
                                           engineWorksTheSimulatedKey,
                                           updateMacsAgree,
                                           anotherKeyMakesNoUpdate,
                                           keyFilesAreTheUsersAlone,
                                           imageFilesAreReplacedWhole,
                                           theSimulatedKeyKeepsItsStateInLocalAppData};
    for (const auto& test : tests)
        test();
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
