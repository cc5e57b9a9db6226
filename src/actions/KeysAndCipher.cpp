// The Cryptography page: writing a 128-bit key into a key slot, generating a random key onto the clipboard,
// and letting the key encrypt or decrypt one 64-bit block with the key in a slot.
#include "actions/RandomWord.hpp"
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/Engine.hpp"
#include "engine/ProcessGuard.hpp"
#include "text/TextTables.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

void TForm1::ButtonWriteKeyClick()
{
    if (!confirmChange())
        return;
    engine::Key key{};
    const auto wipeKey = qScopeGuard([&key] { processguard::wipe(key); }); // no key words left behind
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i) {
        int64_t word = 0;
        if (!KrvStrToInt64(edits[i]->text(), word, 0, keylogic::kMaxWord))
            return;
        key[static_cast<size_t>(i)] = static_cast<uint32_t>(word);
    }
    uint32_t productId = 0;
    if (!lookUpKey(productId))
        return;
    if (const int32_t code = engine::writeKey(m_device, productId, widgets::selectedIndex(ComboBox1), key);
        code != KeyStatus::Ok) {
        KrvSetError(code);
        if (code == KeyStatus::KeyNotFound)
            ClearScreenValues();
    } else {
        KrvSetSuccess(texts::KeyWritten);
    }
    showStatus();
}

void TForm1::ButtonGenRandKeyClick()
{
    setWordsTenDigits(
        {{Edit1, GetRandomWord()}, {Edit2, GetRandomWord()}, {Edit3, GetRandomWord()}, {Edit4, GetRandomWord()}});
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

void TForm1::KrvCrypt(int32_t direction)
{
    int64_t word0 = 0;
    int64_t word1 = 0;
    if (!KrvStrToInt64(EditInDataCrypt0->text(), word0, 0, keylogic::kMaxWord) ||
        !KrvStrToInt64(EditInDataCrypt1->text(), word1, 0, keylogic::kMaxWord))
        return;
    if (!lookUpKey(m_productId))
        return;
    std::array<uint32_t, 2> block = {static_cast<uint32_t>(word0), static_cast<uint32_t>(word1)};
    if (const int32_t code = engine::crypt(m_device, m_productId, widgets::selectedIndex(ComboBox1), direction, block);
        code != KeyStatus::Ok) {
        KrvSetError(code);
    } else {
        KrvSetSuccess(direction == 0 ? texts::EncryptionDone : texts::DecryptionDone);
        setWordsTenDigits({{EditOutDataCrypt0, block[0]}, {EditOutDataCrypt1, block[1]}});
    }
    showStatus();
}
