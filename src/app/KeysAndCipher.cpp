// The Cryptography page: writing a 128-bit key into a key slot, generating a random key onto the clipboard,
// and letting the key encrypt or decrypt one 64-bit block with the key in a slot.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/ProcessGuard.hpp"
#include "session/RandomWord.hpp"
#include "text/TextTables.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

// Nothing is sent until all four words have parsed and the key has been looked up, so a bad third
// word cannot leave half a key written.
void TForm1::ButtonWriteKeyClick()
{
    if (!confirmChange())
        return;
    engine::Key key{};
    // Declared right after the key, so it also runs on the early returns below.
    const auto wipeKey = qScopeGuard([&key] { processguard::wipe(key); }); // no key words left behind
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (size_t i = 0; i < key.size(); ++i) {
        int64_t word = 0;
        if (!KrvStrToInt64(edits[i]->text(), word, 0, keylogic::kMaxWord))
            return;
        key[i] = static_cast<uint32_t>(word);
    }
    uint32_t productId = 0;
    if (!lookUpKey(&productId))
        return;
    // Only a key that is gone empties the screen; any other outcome leaves the values and just
    // updates the status.
    if (m_session.writeKey(productId, widgets::selectedIndex(ComboBox1), key) == session::SlotWrite::KeyGone)
        ClearScreenValues();
    showStatus();
}

void TForm1::ButtonGenRandKeyClick()
{
    setWordsTenDigits(
        {{Edit1, GetRandomWord()}, {Edit2, GetRandomWord()}, {Edit3, GetRandomWord()}, {Edit4, GetRandomWord()}});
    // Read back from the edits, so the clipboard holds the same digits the user sees, in the order
    // Edit1 to Edit4.
    const QString key = QStringList{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}.join(QLatin1Char(' '));
    m_clipboardKey.put(key);
    KrvMessageBox::show(this, statusText(texts::KeyCopied) + statusText(texts::ClipboardCleared),
                        statusText(texts::InfoTitle), KrvMessageBox::Information);
}

void TForm1::ButtonEncryptClick()
{
    KrvCrypt(0);
    showStatus();
}

void TForm1::ButtonDecryptClick()
{
    KrvCrypt(1);
    showStatus();
}

// Direction 0 encrypts and 1 decrypts. Bad input or a failed lookup returns before the status is
// shown here, which the click handlers then do.
void TForm1::KrvCrypt(int32_t direction)
{
    int64_t word0 = 0;
    int64_t word1 = 0;
    if (!KrvStrToInt64(EditInDataCrypt0->text(), word0, 0, keylogic::kMaxWord) ||
        !KrvStrToInt64(EditInDataCrypt1->text(), word1, 0, keylogic::kMaxWord))
        return;
    if (!lookUpKey(nullptr))
        return;
    // Input and result share this block: crypt replaces the two words in place, and the output
    // edits change only when it succeeds.
    std::array<uint32_t, 2> block = {static_cast<uint32_t>(word0), static_cast<uint32_t>(word1)};
    if (m_session.crypt(widgets::selectedIndex(ComboBox1), direction, block))
        setWordsTenDigits({{EditOutDataCrypt0, block[0]}, {EditOutDataCrypt1, block[1]}});
    showStatus();
}
