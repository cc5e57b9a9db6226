<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>keravon</name>
    <message>
        <source>%1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the command ended (what was read back is not taken as its)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the block at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the blocks at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counter %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counters %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key of slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the keys of slots %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the product ID %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the attached key has serial %1, not %2: the key was swapped before %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 was removed before %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 cannot be looked at before %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; nothing was written to either key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; nothing was written to the key with serial %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the key with serial %1 holds %2, not verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; after the key was last seen, %1 went out: the key with serial %2 or the key with serial %3 may hold that</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; after the key was last seen, %1 went out: the key with serial %2 may hold that</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing the block at address %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing counter %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing the key into slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing the product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>would %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>looking up the key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is named as a %2 file, and --format says %3; nothing was done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2; nothing was written</source>
        <translation>%1: %2; nichts wurde geschrieben</translation>
    </message>
    <message>
        <source>%1 was read from the key with serial %2, the attached key has serial %3; nothing was written (--any-key writes it all the same)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 words, the attached key takes %3; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 counters, the attached key takes %3; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--json prints the JSON form; give -o FILE for the %1 form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 words to %3 (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 counters to %3 (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading back the %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1 read back differ from what was written at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (not read back)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (read back and verified)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number given to --slot is not a slot of the attached key (it has %1: 0 to %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number given to --slot is not a slot of the attached key (it has %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write a key into slot %1 of the key with serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>computing the check value of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gives the check value %2, the key written gives %3: the slot does not hold the key written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, check value %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the block at address %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading counter %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write %1 of %2 blocks to the key with serial %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to write: the key holds the image already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--set %1 is not N=VALUE (N from 0 to 63, VALUE from 0 to 4294967295)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counter %1 is given twice; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give a counter file or --set, not both</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give a counter file or --set N=VALUE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counter %1 is not a counter of the attached key (it has %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write %1 to the key with serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the product ID %1 is not a whole number from 0 to 65535</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>change the product ID from %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give the key with --key-file FILE or --key-stdin (one of them)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: exists already; a new key is never written over a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>would write a new random key to %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a new random key is in %1 (mode 0600)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new key is kept in %1, but slot %2 does not hold it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give the block as two words: WORD0 WORD1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WORD%1 is not a whole number from 0 to 4294967295</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>encrypting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decrypting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>computing the check value of slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>backed up the key with serial %1 (product ID, %2 words, %3 counters) to %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the backup of the key with serial %2, the attached key has serial %3; nothing was written (--expect-serial %3 restores it to this key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 words and %3 counters, the attached key takes %4 and %5; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the product ID %1 -&gt; %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to restore: the key holds the backup already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restore %1 to the key with serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restored %1 to the key with serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>device error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keravon: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the attached key has serial %1, not %2; nothing was read from it or written to it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not confirmed; give --yes to write without a question</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 [y/N] </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not confirmed, nothing written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>model:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>serial:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>product ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>software version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hardware version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counters:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>key slots:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>library:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (version %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>simulated:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory, counters and the product ID are written and put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>key slot %1 is overwritten with test keys, and its key cannot be put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run the destructive checks: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 passed, %2 failed, %3 skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 passed, %2 failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--slot needs --destructive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: slot %2 is not one of its slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: slot %2 is its authSlot, where each key holds a key of its own: no table answers for every key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 challenges and the answers of key slot %2 of %3 are in %4 (mode 0600)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (the signing key %2 was made)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a new licence signing key is in %1 (mode 0600); its public key %2 is in %3 and %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>licence at word %1: serial %2, product ID %3, %4, features %5, seats %6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>until %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>without end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds no valid licence: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the issuer&apos;s signature verifies: the licence is valid for this key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the signature was not checked (give --public-key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is an update for the key with serial %2, the attached key has serial %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key has no slot %1 to confirm %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>letting the key check the update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key does not confirm %1: it was changed, or made for another key or with another key slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was valid until %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 for the receipt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>letting the key sign the receipt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key holds update %1, but its receipt could not be written: %2 (apply the same file again to write it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update %1 was written, but the key reads back otherwise; no receipt was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key has taken update %1: update %2 is not for it any more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key has taken update %1, not update %2: its updates are applied in their order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading counter %1 back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update %1 was written, but counter %2 reads back %3; no receipt was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key holds neither the state update %1 was made for nor that state with part of the update written (it was changed since, or another update came first)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds update %2 already; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 change left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 changes left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apply update %1 to the key with serial %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>applied update %1 to the key with serial %2: %3 written and read back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key&apos;s receipt: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no licence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>signature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  memory: block %1; their other words keep what the key holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  memory: block %1, from the profile&apos;s image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  memory: blocks %1; their other words keep what the key holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  memory: blocks %1, from the profile&apos;s image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the next %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>constant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    word %1 = %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  counters: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  key slot %1: its key file&apos;s key, check value %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  key slot %1: its key file&apos;s key, its check value recorded from this first key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  product ID: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  numbers it would draw: %1 (none is drawn now)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--operator: %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--lot: %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the --on-result command failed for the key with serial %1: %2; the station stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the --on-result command failed for the key with serial %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no key can be issued from this profile any more; the station stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record cannot be written; the station stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 keys failed one after the other; the station stops (look at the profile, its key files and the reader before the next key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fewer than %1% of the last %2 keys issued or failed were issued; the station stops (look at the profile, its key files and the reader before the next key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>remove the key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>waiting for a key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log %1 cannot be written; the station stops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>program every key attached as %1, recorded in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, recorded in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the log %1 cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the serial %1 is not a whole number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no record of the key with serial %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--since and --until take a UTC time as YYYY-MM-DD[THH[:MM[:SS]]]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the report is an HTML page: write it to a file (-o report.html) or send it on (&gt; report.html); --format json or csv print on the terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wrote the report of %1 in %2 to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 is there already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>created the record %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 is whole: its rules checked (the server keeps its own pages)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 is whole: every page and index, and its rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 was never issued in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1, updated as %2 (record %3, %4):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1, issued as %2 (record %3, %4):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  equal      %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  DIFFERENT  %1: recorded %2, the key holds %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key holds what its last update gave it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key holds what it was issued with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key differs from what its last update gave it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key differs from what it was issued with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>would write %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; no update was made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update numbers up to %1 for the key with serial %2 were all taken meanwhile; no update was made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--valid-until takes a day from today on, as YYYY-MM-DD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>made update %1 for the key with serial %2 (%3, valid until %4): %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2; nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the receipt of update %1 for the key with serial %2 is recorded already (row %3); nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recorded the receipt of update %1 for the key with serial %2: row %3 holds what the key holds now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(argument %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; did you mean %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an option of %2%3 (%2 --help lists its options; a command&apos;s own options go after it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no such command (%1 --help lists them)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a command of %2 (%2 --help lists them)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a command of %2; did you mean &apos;%3&apos;? (%2 --help lists them)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an option of %2%3 (%2 --help lists its options)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 --help)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--expect-serial names one key; a production line (--loop) takes many</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a block is two words, WORD0 WORD1 (%1 --help)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (keravon --help)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--expect-serial takes a serial number (keravon info shows the key&apos;s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answered %1, expected %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the attached key is model %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>block at word %1 answered %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counter %1 answered %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key has no key slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>encrypt answered %1, decrypt %2, block came back as %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>two blocks in one call answered %1 and gave %2; one by one: %3 %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write answered %1, read %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write answered %1, read %2, the words read back differ from those written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the first block cannot be read to be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write answered %1, read %2, read back %3 for %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counter 0 cannot be read to be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the refused product ID changed the key to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write answered %1; the lookup then found %2 (expected %3); the old ID answered %4 (expected 1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no --slot names a key slot that may be overwritten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slot %1 is not a slot of this key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>two different keys gave %1 and %2 (codes %3 %4 %5 %6)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key cannot be found to put back what was changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what was changed could not all be put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>passed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no key is attached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read-only run (--destructive writes and puts back)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the attached key has serial %1, not %2: stopped before %3; %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 is not attached: stopped before %2; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the writes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 or the key now attached may hold test words in block 0, counter 0 or its product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the product ID checks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key slot checks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>putting back what was changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or test keys in slot %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the end of the run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what was put back may have reached the key now attached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See keravon(1) (man keravon) for every command.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options of keravon that apply here too: --json, --hex, --lang en|de, --library PATH, --simulated; for a write --yes, --dry-run, --no-verify, --expect-serial N.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subcommands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print one JSON object on stdout (errors as JSON on stderr)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print values in hexadecimal, and read the values given here as hexadecimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bind the device library at PATH (else KRV_LIBRARY, else by name)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the simulated key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write without asking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Say what a write would write, and write nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not read back what was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append every device call to FILE, one JSON line each, no key words (else KRV_TRACE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Touch the key only when the attached one has this serial (see keravon info)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keravon: inspect and program the attached Keravon key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUBCOMMAND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUBCOMMANDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REQUIRED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Positionals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Excludes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Env</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display program version information and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no command (keravon --help)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the shell completion script for bash, zsh or fish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bash, zsh or fish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The attached key&apos;s properties and the library bound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check that the device library behaves as the tool relies on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also check writes (memory, counters, product ID); what is changed is put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A key slot that the destructive checks may overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>json, hex or csv (default: by the file&apos;s name, else json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read or write the data memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write a memory image file to the key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The memory image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write every block, not only those that differ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write an image read from a key with another serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read or write the counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write a counter file, or single counters, to the key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The counter file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N=VALUE: counter N gets VALUE (repeatable)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write a file read from a key with another serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change the key&apos;s product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give the key a new product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new product ID, 0 to 65535</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write keys into key slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the key of a key file into a slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A file of four words, readable by you alone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read the four words from standard input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make a new random key in a new file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new key file (mode 0600)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also write it into this slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let the key encrypt one 64-bit block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let the key decrypt one 64-bit block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WORD0 WORD1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The whole key (product ID, memory, counters) into one file; no key slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file (default, or -: stdout)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write a backup back to its key, and read it all back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The check value of the key in a slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licences signed by the issuer (docs/licences.md)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make a new licence signing key and its public key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new signing key (mode 0600); FILE.pub and FILE.pub.h beside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The licence the attached key holds, verified with --public-key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The issuer&apos;s public key (FILE.pub of keygen)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Challenges and the answers of a genuine key, from a profile&apos;s slot key, for the issuer&apos;s program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile whose slot&apos;s key answers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How many pairs (default 64)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new table: a C header for a name ending in .h, else JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program the attached key from a profile, verify and record it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile (JSON)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record: an SQLite file or postgresql://... (default in the XDG data folder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This station&apos;s name in the record (default: host name)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The person at the station, recorded in each row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The lot or work order, recorded in each row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program a key already recorded as issued</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create the record when it is not there (else a missing record is an error)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append one JSON line for every key to this file (0600)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: no bell on a failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A production line: program each key attached, once, until Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: milliseconds a new key must stay before it is touched (default 500)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: run COMMAND (by /bin/sh) after each key, its result as JSON on its standard input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End the --on-result command after this many seconds (default 10)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the line when the --on-result command fails (else it is said and the line goes on)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: stop when this many keys failed one after the other (default 3, 0: never)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: stop when fewer than PERCENT of the last --yield-over keys were issued (0: never, the default)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --min-yield: the yield of this many last keys issued or failed (default 20)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --loop: stop after this many keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record of issued keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record: an SQLite file or postgresql://...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every recorded key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every recorded key, as CSV (or --json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As CSV (the default)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The records of one key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key&apos;s serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create the record (an SQLite file, or the tables on a server)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare the attached key with its last issued row (a returned key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the record itself instead: every page and index, and its rules (no key needed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record at a glance: one HTML page with charts that opens offline (or JSON, CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file to write (default, or -: stdout)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>html (the default), json or csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the keys of this profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the keys of this station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only keys started from then on (UTC, YYYY-MM-DD[THH[:MM]])</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only keys started up to then, with it (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check a key&apos;s receipt of a field update, and record the state the key holds now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The receipt (SERIAL-N.keravon-receipt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile the key was issued with (its authSlot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This station&apos;s name in the record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make an update file for an issued key, from what the record says it holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A new profile: the key gets what it gives (no key slot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS=VALUE: the word gets VALUE (repeatable)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key&apos;s new product ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The licence&apos;s new last day (YYYY-MM-DD or never), signed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The licence&apos;s new features, signed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The licence&apos;s new seats, signed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last day it may be applied (YYYY-MM-DD, UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Days from today it may be applied (default 30)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder the update file goes to (default .)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field updates of an issued key (docs/updates.md)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply an update file to the attached key, and write the key&apos;s receipt beside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update (SERIAL-N.keravon-update)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read the whole memory into a file or onto stdout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image file to write (default, or -: stdout)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read every counter into a file or onto stdout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The counter file to write (default, or -: stdout)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>put the key back to program it again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set the key aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set the key aside and check the profile&apos;s key files before the next key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key is programmed already: it can go on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>writing keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>key slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>program the key with serial %1 as %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; it is recorded as interrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; and the record could not be completed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; stopped while the record was written: it is recorded as interrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; its row stays started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; nothing was written to the key with serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped %1: nothing was written to the key with serial %2 (%3); a started row may stay for it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped %1: nothing was written to the key with serial %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key cannot be looked at: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the key was removed during %2; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the key with serial %1 put in its place may hold part of it too, and is recorded as stray: program it again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the key with serial %1 put in its place may hold part of it too, and could not be recorded: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing was written to the key with serial %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds the whole profile, not verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds the profile&apos;s %2 (the last perhaps in part); not written: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds the profile&apos;s %2; not written: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped before %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 is recorded as issued for %2; nothing was written (--reissue programs it again)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sequence %1 is used up: the next number %2 does not fit a word; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what was read back differs from what was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the check value is %1, the key written gives %2: the slot does not hold it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the check value is %1 for the update master key, the profile&apos;s key gives %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the check value is %1, the profile&apos;s key gives %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>verifying</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the licence read back does not verify: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped while the record was written: the key with serial %1 holds the profile, verified, but it is recorded as interrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped while the record was written: the key with serial %1 holds the profile, verified, but the record did not answer (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 is programmed and verified, but the record could not be completed: %2; its row %3 stays started (the station lists it when it starts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>issued the key with serial %1 as %2, verified and recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>issued the key with serial %1 as %2 (drawn: %3), verified and recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile&apos;s licence has no signing key loaded</source>
        <translation>für die Lizenz des Profils ist kein Signierschlüssel geladen</translation>
    </message>
    <message>
        <source>%1: not confirmed, nobody could be asked; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>profile: %1 (%2, SHA-256 %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>record:  %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>next:    %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unfinished: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keys:    %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>until Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1, code %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a whole number from 0 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an array of at most %2 values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1[%2] is not a whole number from 0 to 4294967295</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>format is not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>version is not 1 or 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a member of a backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>model is not a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 words, not whole 16-word blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a member of a %2 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>version is not 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 values, over the limit of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds memory words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no address (a line is &quot;ADDRESS: VALUE ...&quot;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address is not %1, the next one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>value %1 is not a hexadecimal number from 0 to FFFFFFFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than 8 values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no values after the address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the first lines do not say &quot;# %1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not two columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the %1 is not %2, the next one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the value is not a whole number from 0 to 4294967295</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the header is not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no header &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: larger than 1 MiB, not an image file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: larger than 4 KiB, not a key file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: more than four words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: word %2 is not a whole number from 0 to 4294967295</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>holds %1 words, a key is four</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard input: cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system&apos;s random numbers cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a SHA-256 in lower-case hexadecimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a member it does not know: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>version is not 1 to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mac is not 16 lower-case hexadecimal digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a list of at most %2 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds something that is not a word</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes.%1 is not a list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes.%1: %2 %3 is past what the update covers (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes.productId.from is not the product ID the update was made for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a change that changes nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes are not in order, or name one place twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changes is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a member does not have the type it needs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>number is not 1 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>validUntil is not a day (YYYY-MM-DD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>updateCounter is one of the counters the update covers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an update file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the receipt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a receipt: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a member of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory has either words or an image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory.words is not an array of at most 256 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>memory.image is not a file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.address is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.sequence is not a name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.value is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.kind is not serial, sequence or constant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.checkValue is not six hexadecimal digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs slot and keyFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>licence needs an address and a signingKey file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>licence.expires is not a day (YYYY-MM-DD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>licence.words is not an array of at most %1 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.address is given to two fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>counters is not an array of at most 64 values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.slot is given twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>authSlot %1 is not one of the profile&apos;s slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>updateCounter needs authSlot: it counts the field updates a key took</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>updateCounter %1 is one of the counters the profile sets; it must come after them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the field at word %1 is inside the licence&apos;s block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: a member does not have the type it needs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile draws from the sequence %1, from which the key drew no number when it was issued</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the licence cannot be signed: %1</source>
        <translation>die Lizenz kann nicht signiert werden: %1</translation>
    </message>
    <message>
        <source>the record keeps no licence of the key with serial %1, which its profile gives it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the memory the profile %1 gives is not what the record says the key was issued with (the profile was changed since)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new profile gives slot %1 another key than the key was issued with: an update writes no key slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record does not tell this key&apos;s memory (its profile has no memory image): an update cannot change its words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gives %2 words, the key holds %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 sets %2 counters; the record knows %3 of this key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2: not ADDRESS=VALUE with one of the %3 words the record knows of this key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2: not N=VALUE with one of the %3 counters the record knows of this key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes a whole number from 0 to 4294967295</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--licence-expires takes a day (YYYY-MM-DD) or never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gives its keys no licence to change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record does not tell this key&apos;s memory (its profile has no memory image): an update cannot change its licence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the licence the record says the key holds at %1 is not one (%2): it cannot be changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--set-word %1: the word is the key&apos;s licence&apos;s, which --licence-expires, --licence-features and --licence-seats change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--product-id takes a product ID from 0 to 65535</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 names no authSlot: keys issued with it cannot be updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 holds the product&apos;s shared update key (it was issued before every key got one of its own): the holder of any key of the product can make updates and receipts for it; give it a key of its own with keravon provision --reissue at the bench</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 was issued with another key in slot %2 (check value %3) than %4 gives it, or a key of its own from it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record holds no check value of slot %1 for the key with serial %2: its updates cannot be authenticated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 was never issued as %2 in %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the update would change nothing the key holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the key with serial %2 was never issued as %3 in %4; nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: its MAC is not the key&apos;s (the receipt was changed, or not made by the key with serial %2 of %3); nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no such update %2 was made for the key with serial %3 in %4; nothing was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the check value of key slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a whole number from %2 to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a job (a JSON object)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a member of a job</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a job of version 1 (&quot;format&quot;: &quot;keravon-job&quot;, &quot;version&quot;: 1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;lot&apos; is not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: larger than 64 KiB, not a job</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 (used up)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: the key with serial %2 (%3) was being programmed when this station stopped (started %4); it may hold part of the profile and is not issued: put it in to program it again (it draws new numbers), and its row stays started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language of the key&apos;s texts: %1 (default from the environment)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile&apos;s memory holds %1 words, the key&apos;s whole blocks %2</source>
        <translation>der Speicher des Profils hat %1 Wörter, die ganzen Blöcke des Schlüssels %2</translation>
    </message>
    <message>
        <source>the field at word %1 is past the key&apos;s memory (%2 words in whole blocks of %3)</source>
        <translation>das Feld bei Wort %1 liegt hinter dem Speicher des Schlüssels (%2 Wörter in ganzen Blöcken zu %3)</translation>
    </message>
    <message>
        <source>the field at word %1 is past the key&apos;s memory (%2 words in whole blocks of %3, of its %4 words)</source>
        <translation>das Feld bei Wort %1 liegt hinter dem Speicher des Schlüssels (%2 Wörter in ganzen Blöcken zu %3, von seinen %4 Wörtern)</translation>
    </message>
    <message>
        <source>the profile sets %1 counters, the key has %2</source>
        <translation>das Profil setzt %1 Zähler, der Schlüssel hat %2</translation>
    </message>
    <message>
        <source>updateCounter %1 is not a counter of the key (it has %2)</source>
        <translation>updateCounter %1 ist kein Zähler des Schlüssels (er hat %2)</translation>
    </message>
    <message>
        <source>the licence&apos;s block (words %1 to %2) is past the key&apos;s memory (%3 words)</source>
        <translation>der Block der Lizenz (Wörter %1 bis %2) liegt hinter dem Speicher des Schlüssels (%3 Wörter)</translation>
    </message>
    <message>
        <source>slot %1 is not a slot of the key (it has %2)</source>
        <translation>Platz %1 ist kein Schlüsselplatz des Schlüssels (er hat %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key answered (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 was issued for %2 at station %3 (record row %4, ended %5) while this station programmed it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key with serial %1 is being issued for %2 at station %3 (record row %4, started %5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open the log: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open the log %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: the server wrote no row for the start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the wait for the record %1 was ended by a stop (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 did not come back within %2 s (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the wait for the record %1 was ended by a stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 did not answer within %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 does not answer: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record&apos;s address: &apos;%1&apos; is not a connection option this tool passes on with that value (numbers: reconnect_within, connect_timeout, statement_timeout, keepalives_idle, keepalives_interval, keepalives_count, tcp_user_timeout; texts: sslmode, sslrootcert, sslcert, sslkey, sslcrl, application_name, target_session_attrs, service, passfile, gssencmode, channel_binding)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be written (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder %1 cannot be written (%2), and SQLite keeps the record&apos;s write-ahead log beside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot make the record&apos;s folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create the record %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record&apos;s address holds a password, which every user of this machine could read while the station runs; give it through PGPASSWORD, a password file (~/.pgpass or PGPASSFILE, mode 0600) or a service entry (?service=NAME), and leave it out of the address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record needs Qt&apos;s %1 driver (Debian %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 cannot be opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a record of issued keys%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 cannot be used: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (keravon records init creates it, in the default place)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (keravon records init --records %1 creates it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no record file: give --records, or set XDG_DATA_HOME or HOME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no record at %1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; no number is drawn from it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 is damaged: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no result command is given (--on-result) to print a label again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>say why the label is printed again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the reason is not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record holds no key with serial %1 issued as %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the result command failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the label was printed again, but the record cannot keep it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: cannot open the file of its stations&apos; locks, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: cannot see whether station run %2 is alive: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: cannot take the lock of station run %2: another process holds it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: cannot take the lock of station run %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no file has its name now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its write-ahead log %1-wal is not the one opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file has its name now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 was moved or replaced since it was opened (%2); nothing more is written to it: open it again where it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a station named %1 is running on the record %2 already (on %3, process %4, since %5): two stations of one name could both take a key as their own; give this one a name of its own (--station NAME, or Station in the window)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record offers number %1 of the sequence %2 a second time (was the sequence moved back?); nothing was drawn: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: number %2 of %3 was taken (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1: the key with serial %2 is recorded as issued for %3 by another row, and this key was not programmed again on purpose (--reissue): its row %4 is not completed as issued</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record %1 is damaged (%2): nothing is answered from it; keravon records check --integrity --records %1 says what SQLite finds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database did not do what was asked, and gave no reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sequence %1 is used up: the next number %2 does not fit a word</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>look::Language</name>
    <message>
        <source>English</source>
        <translation>Deutsch</translation>
    </message>
</context>
<context>
    <name>provision::Words</name>
    <message>
        <source>issued</source>
        <translation>ausgegeben</translation>
    </message>
    <message>
        <source>issued, then programmed again</source>
        <translation>ausgegeben, dann neu programmiert</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>unterbrochen</translation>
    </message>
    <message>
        <source>stray</source>
        <translation>fehlgeleitet</translation>
    </message>
    <message>
        <source>started, not ended</source>
        <translation>begonnen, nicht beendet</translation>
    </message>
    <message>
        <source>dry run</source>
        <translation>Probelauf</translation>
    </message>
    <message>
        <source>record</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>claim</source>
        <translation>Belegen der Seriennummer</translation>
    </message>
    <message>
        <source>while waiting for the record</source>
        <translation>beim Warten auf die Aufzeichnung</translation>
    </message>
    <message>
        <source>while the record was written</source>
        <translation>beim Schreiben der Aufzeichnung</translation>
    </message>
    <message>
        <source>the question</source>
        <translation>Rückfrage</translation>
    </message>
    <message>
        <source>recording the start</source>
        <translation>Aufzeichnen des Beginns</translation>
    </message>
    <message>
        <source>read memory</source>
        <translation>Speicher lesen</translation>
    </message>
    <message>
        <source>write memory</source>
        <translation>Speicher schreiben</translation>
    </message>
    <message>
        <source>write counters</source>
        <translation>Zähler schreiben</translation>
    </message>
    <message>
        <source>write key slots</source>
        <translation>Schlüsselplätze schreiben</translation>
    </message>
    <message>
        <source>write product ID</source>
        <translation>Produkt-ID schreiben</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>prüfen</translation>
    </message>
    <message>
        <source>verify product ID</source>
        <translation>Produkt-ID prüfen</translation>
    </message>
    <message>
        <source>verify memory</source>
        <translation>Speicher prüfen</translation>
    </message>
    <message>
        <source>verify counters</source>
        <translation>Zähler prüfen</translation>
    </message>
    <message>
        <source>write key slot %1</source>
        <translation>Schlüsselplatz %1 schreiben</translation>
    </message>
    <message>
        <source>verify key slot %1</source>
        <translation>Schlüsselplatz %1 prüfen</translation>
    </message>
    <message>
        <source>removed during %1</source>
        <translation>entfernt beim Schritt %1</translation>
    </message>
    <message>
        <source>put back to program again</source>
        <translation>zum erneuten Programmieren wieder einstecken</translation>
    </message>
    <message>
        <source>set aside</source>
        <translation>beiseitelegen</translation>
    </message>
    <message>
        <source>set aside, check the profile</source>
        <translation>beiseitelegen, Profil prüfen</translation>
    </message>
    <message>
        <source>programmed already, goes on</source>
        <translation>schon programmiert, geht weiter</translation>
    </message>
</context>
<context>
    <name>report::Page</name>
    <message>
        <source>The record of issued keys</source>
        <translation>Aufzeichnung der ausgegebenen Schlüssel</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>local time</source>
        <translation>Ortszeit</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>all</source>
        <translation>alle</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>rows of keys</source>
        <translation>Zeilen von Schlüsseln</translation>
    </message>
    <message>
        <source>keys programmed</source>
        <translation>Schlüssel programmiert</translation>
    </message>
    <message>
        <source>keys issued</source>
        <translation>Schlüssel ausgegeben</translation>
    </message>
    <message>
        <source>keys issued at the first try</source>
        <translation>Schlüssel beim ersten Versuch ausgegeben</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Ausbeute</translation>
    </message>
    <message>
        <source>First-pass yield</source>
        <translation>Ausbeute im ersten Durchgang</translation>
    </message>
    <message>
        <source>Yield: the keys issued of the keys programmed, each key counted once however often it was programmed. First-pass yield: the keys issued at their first programming of the same. Keys refused, stray rows (writes meant for another key) and rows never ended are in neither.</source>
        <translation>Ausbeute: die ausgegebenen Schlüssel von den programmierten, jeder Schlüssel einmal gezählt, wie oft er auch programmiert wurde. Ausbeute im ersten Durchgang: die beim ersten Programmieren ausgegebenen Schlüssel von denselben. Abgelehnte Schlüssel, fehlgeleitete Zeilen (Schreibzugriffe für einen anderen Schlüssel) und nie beendete Zeilen zählen in keiner.</translation>
    </message>
    <message>
        <source>Running time</source>
        <translation>Laufzeit</translation>
    </message>
    <message>
        <source>running time</source>
        <translation>Laufzeit</translation>
    </message>
    <message>
        <source>issued per hour of running time</source>
        <translation>ausgegeben je Stunde Laufzeit</translation>
    </message>
    <message>
        <source>A station&apos;s running time runs from its first key&apos;s start to its last key&apos;s end, less every pause of more than 5 minutes between one key and the next.</source>
        <translation>Die Laufzeit einer Station reicht vom Beginn ihres ersten Schlüssels bis zum Ende ihres letzten, ohne jede Pause von mehr als 5 Minuten zwischen zwei Schlüsseln.</translation>
    </message>
    <message>
        <source>Keys issued in each hour</source>
        <translation>Ausgegebene Schlüssel je Stunde</translation>
    </message>
    <message>
        <source>Keys issued on each day</source>
        <translation>Ausgegebene Schlüssel je Tag</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>Stunde</translation>
    </message>
    <message>
        <source>day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Hours in local time.</source>
        <translation>Stunden in Ortszeit.</translation>
    </message>
    <message>
        <source>Days as UTC counts them.</source>
        <translation>Tage nach UTC gezählt.</translation>
    </message>
    <message>
        <source>Failures by step</source>
        <translation>Fehler nach Schritt</translation>
    </message>
    <message>
        <source>Failures by advice</source>
        <translation>Fehler nach Empfehlung</translation>
    </message>
    <message>
        <source>advice</source>
        <translation>Empfehlung</translation>
    </message>
    <message>
        <source>Failures by the key&apos;s code</source>
        <translation>Fehler nach Code des Schlüssels</translation>
    </message>
    <message>
        <source>code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>meaning</source>
        <translation>Bedeutung</translation>
    </message>
    <message>
        <source>Failures without a code of the key&apos;s</source>
        <translation>Fehler ohne Code des Schlüssels</translation>
    </message>
    <message>
        <source>what was read back differed from what was written</source>
        <translation>Zurückgelesenes wich vom Geschriebenen ab</translation>
    </message>
    <message>
        <source>the key was removed during a step</source>
        <translation>der Schlüssel wurde während eines Schritts entfernt</translation>
    </message>
    <message>
        <source>other (the record, the question, …)</source>
        <translation>anderes (die Aufzeichnung, die Rückfrage, …)</translation>
    </message>
    <message>
        <source>step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Time per key</source>
        <translation>Zeit je Schlüssel</translation>
    </message>
    <message>
        <source>median</source>
        <translation>Median</translation>
    </message>
    <message>
        <source>from</source>
        <translation>von</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Serials issued</source>
        <translation>Ausgegebene Seriennummern</translation>
    </message>
    <message>
        <source>Keys to set aside</source>
        <translation>Beiseitezulegende Schlüssel</translation>
    </message>
    <message>
        <source>Keys to put back and program again</source>
        <translation>Wieder einzusteckende und neu zu programmierende Schlüssel</translation>
    </message>
    <message>
        <source>Keys not issued in the end, by what the station advised for them.</source>
        <translation>Am Ende nicht ausgegebene Schlüssel, nach der Empfehlung der Station.</translation>
    </message>
    <message>
        <source>ranges</source>
        <translation>Bereiche</translation>
    </message>
    <message>
        <source>more</source>
        <translation>weitere</translation>
    </message>
    <message>
        <source>Numbers drawn</source>
        <translation>Gezogene Nummern</translation>
    </message>
    <message>
        <source>sequence</source>
        <translation>Folge</translation>
    </message>
    <message>
        <source>first</source>
        <translation>erste</translation>
    </message>
    <message>
        <source>last</source>
        <translation>letzte</translation>
    </message>
    <message>
        <source>drawn</source>
        <translation>gezogen</translation>
    </message>
    <message>
        <source>drawn by keys not issued</source>
        <translation>von nicht ausgegebenen Schlüsseln gezogen</translation>
    </message>
    <message>
        <source>Rows to look at</source>
        <translation>Zeilen zum Nachsehen</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>row</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>started</source>
        <translation>begonnen</translation>
    </message>
    <message>
        <source>a key that received writes meant for another</source>
        <translation>ein Schlüssel, der Schreibzugriffe für einen anderen erhielt</translation>
    </message>
    <message>
        <source>started and never ended</source>
        <translation>begonnen und nie beendet</translation>
    </message>
    <message>
        <source>Keys by lot</source>
        <translation>Schlüssel nach Los</translation>
    </message>
    <message>
        <source>Keys by operator</source>
        <translation>Schlüssel nach Bediener</translation>
    </message>
    <message>
        <source>Keys by licence</source>
        <translation>Schlüssel nach Lizenz</translation>
    </message>
    <message>
        <source>licence</source>
        <translation>Lizenz</translation>
    </message>
    <message>
        <source>lot or work order</source>
        <translation>Los oder Auftrag</translation>
    </message>
    <message>
        <source>operator</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <source>issued</source>
        <translation>ausgegeben</translation>
    </message>
    <message>
        <source>The charts are drawn by the page&apos;s script, which is off: every figure is in the tables.</source>
        <translation>Die Diagramme zeichnet das Skript der Seite, das ausgeschaltet ist: Alle Zahlen stehen in den Tabellen.</translation>
    </message>
    <message>
        <source>The chart&apos;s figures are in the table below it.</source>
        <translation>Die Zahlen des Diagramms stehen in der Tabelle darunter.</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Januar</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februar</translation>
    </message>
    <message>
        <source>March</source>
        <translation>März</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Oktober</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Dezember</translation>
    </message>
    <message>
        <source>.</source>
        <extracomment>The sign between a number&apos;s whole part and its decimals: &quot;97.2 %&quot;, in German &quot;97,2 %&quot;.</extracomment>
        <translation>,</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <extracomment>A day as the page writes it: %1 the day of the month, %2 the month&apos;s name, %3 the year.</extracomment>
        <translation>%1. %2 %3</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>A day as the page writes it without its year: %1 the day of the month, %2 the month&apos;s name.</extracomment>
        <translation>%1. %2</translation>
    </message>
</context>
<context>
    <name>station::StationWindow</name>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>READY: PRESS START</source>
        <translation>BEREIT: START DRÜCKEN</translation>
    </message>
    <message>
        <source>NOT READY</source>
        <translation>NICHT BEREIT</translation>
    </message>
    <message>
        <source>WAITING FOR A KEY</source>
        <translation>WARTE AUF SCHLÜSSEL</translation>
    </message>
    <message>
        <source>PROGRAMMING</source>
        <translation>PROGRAMMIERE</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>REFUSED: OTHER STATION</source>
        <translation>ABGELEHNT: ANDERE STATION</translation>
    </message>
    <message>
        <source>REFUSED: ALREADY ISSUED</source>
        <translation>ABGELEHNT: BEREITS AUSGEGEBEN</translation>
    </message>
    <message>
        <source>REFUSED</source>
        <translation>ABGELEHNT</translation>
    </message>
    <message>
        <source>INTERRUPTED</source>
        <translation>UNTERBROCHEN</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>ANGEHALTEN</translation>
    </message>
    <message>
        <source>Last key</source>
        <translation>Letzter Schlüssel</translation>
    </message>
    <message>
        <source>waiting for the record (server not answering, %1 s)</source>
        <translation>warte auf die Aufzeichnung (Server antwortet nicht, %1 s)</translation>
    </message>
    <message>
        <source>waiting for the record (in use elsewhere, %1 s)</source>
        <translation>warte auf die Aufzeichnung (anderswo in Gebrauch, %1 s)</translation>
    </message>
    <message>
        <source>Result of the current key</source>
        <translation>Ergebnis des aktuellen Schlüssels</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>issued per hour</source>
        <translation>ausgegeben pro Stunde</translation>
    </message>
    <message>
        <source>a name of at most 100 bytes</source>
        <translation>ein Name von höchstens 100 Bytes</translation>
    </message>
    <message>
        <source>a name of one line without control characters</source>
        <translation>ein Name in einer Zeile ohne Steuerzeichen</translation>
    </message>
    <message>
        <source>put the key back to program it again</source>
        <translation>Schlüssel zurückstecken und erneut programmieren</translation>
    </message>
    <message>
        <source>set the key aside</source>
        <translation>Schlüssel beiseitelegen</translation>
    </message>
    <message>
        <source>the key is programmed already: it can go on</source>
        <translation>Der Schlüssel ist bereits programmiert: Er kann weiter</translation>
    </message>
    <message>
        <source>set the key aside and check the profile&apos;s key files before the next key</source>
        <translation>Schlüssel beiseitelegen und vor dem nächsten Schlüssel die Schlüsseldateien des Profils prüfen</translation>
    </message>
    <message>
        <source>starting</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>reading memory</source>
        <translation>lese Speicher</translation>
    </message>
    <message>
        <source>writing memory</source>
        <translation>schreibe Speicher</translation>
    </message>
    <message>
        <source>writing counters</source>
        <translation>schreibe Zähler</translation>
    </message>
    <message>
        <source>writing keys</source>
        <translation>schreibe Schlüssel</translation>
    </message>
    <message>
        <source>writing the product ID</source>
        <translation>schreibe Produkt-ID</translation>
    </message>
    <message>
        <source>verifying</source>
        <translation>prüfe</translation>
    </message>
    <message>
        <source>Another station is issuing a key with this serial, or has just issued it; nothing was written to this key.</source>
        <translation>Eine andere Station gibt gerade einen Schlüssel mit dieser Seriennummer aus oder hat ihn soeben ausgegeben; auf diesen Schlüssel wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The key is recorded as issued from this profile; it is not programmed again.</source>
        <translation>Der Schlüssel ist für dieses Profil als ausgegeben aufgezeichnet; er wird nicht erneut programmiert.</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>The key was removed during the step %1; it is not issued.</source>
        <translation>Der Schlüssel wurde beim Schritt %1 entfernt; er ist nicht ausgegeben.</translation>
    </message>
    <message>
        <source>What was read back from the key differs from what was written (%1).</source>
        <translation>Was vom Schlüssel zurückgelesen wurde, weicht vom Geschriebenen ab (%1).</translation>
    </message>
    <message>
        <source>The key is programmed and verified, but the record could not complete its row %1, which stays started; the station lists it when it starts.</source>
        <translation>Der Schlüssel ist programmiert und geprüft, aber die Aufzeichnung konnte seine Zeile %1 nicht abschließen; sie bleibt begonnen, und die Station nennt sie beim Start.</translation>
    </message>
    <message>
        <source>The record cannot be written; nothing more is written to the key.</source>
        <translation>Die Aufzeichnung kann nicht geschrieben werden; auf den Schlüssel wird nichts mehr geschrieben.</translation>
    </message>
    <message>
        <source>Stopped before the step %1; the key is not issued.</source>
        <translation>Vor dem Schritt %1 angehalten; der Schlüssel ist nicht ausgegeben.</translation>
    </message>
    <message>
        <source>The result command failed for the key with serial %1: %2</source>
        <translation>Der Ergebnisbefehl schlug für den Schlüssel mit der Seriennummer %1 fehl: %2</translation>
    </message>
    <message>
        <source>Tray of %1 keys: %2 seen, %3 issued, %4 failed, %5 to set aside, %6 to put back.</source>
        <translation>Tray mit %1 Schlüsseln: %2 gesehen, %3 ausgegeben, %4 fehlgeschlagen, %5 beiseitezulegen, %6 erneut einzustecken.</translation>
    </message>
    <message>
        <source>%1 keys of the tray were not seen: count the tray again.</source>
        <translation>%1 Schlüssel des Trays wurden nicht gesehen: Tray erneut zählen.</translation>
    </message>
    <message>
        <source>%1 keys more were seen than put in: count the tray again.</source>
        <translation>%1 Schlüssel mehr gesehen als eingelegt: Tray erneut zählen.</translation>
    </message>
    <message>
        <source>Set aside: %1</source>
        <translation>Beiseitelegen: %1</translation>
    </message>
    <message>
        <source>Put back: %1</source>
        <translation>Erneut einstecken: %1</translation>
    </message>
    <message>
        <source>The station stopped: no key can be issued from this profile any more.</source>
        <translation>Die Station hat angehalten: Aus diesem Profil kann kein Schlüssel mehr ausgegeben werden.</translation>
    </message>
    <message>
        <source>The station stopped: the record cannot be written.</source>
        <translation>Die Station hat angehalten: Die Aufzeichnung kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The station stopped: the log cannot be written.</source>
        <translation>Die Station hat angehalten: Das Protokoll kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The station stopped: the result command failed.</source>
        <translation>Die Station hat angehalten: Der Ergebnisbefehl schlug fehl.</translation>
    </message>
    <message>
        <source>The station stopped after %1 keys, as it was asked to.</source>
        <translation>Die Station hat wie verlangt nach %1 Schlüsseln angehalten.</translation>
    </message>
    <message>
        <source>The station stopped: %1 keys failed one after the other. Look at the profile, its key files and the reader before the next key.</source>
        <translation>Die Station hat angehalten: %1 Schlüssel nacheinander fehlgeschlagen. Vor dem nächsten Schlüssel Profil, Schlüsseldateien und Leser prüfen.</translation>
    </message>
    <message>
        <source>The station stopped: fewer than %1% of the last %2 keys issued or failed were issued. Look at the profile, its key files and the reader before the next key.</source>
        <translation>Die Station hat angehalten: Weniger als %1 % der letzten %2 ausgegebenen oder fehlgeschlagenen Schlüssel wurden ausgegeben. Vor dem nächsten Schlüssel Profil, Schlüsseldateien und Leser prüfen.</translation>
    </message>
    <message>
        <source>Stop was pressed.</source>
        <translation>Stopp wurde gedrückt.</translation>
    </message>
    <message>
        <source>The line stopped before it began.</source>
        <translation>Die Linie hielt an, bevor sie begann.</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <source>The person at the station from the next key:</source>
        <translation>Die Person an der Station ab dem nächsten Schlüssel:</translation>
    </message>
    <message>
        <source>A key is being programmed. Stop after it and close?</source>
        <translation>Ein Schlüssel wird programmiert. Danach anhalten und schließen?</translation>
    </message>
    <message>
        <source>The label of serial %1 was printed again (row %2); the record keeps it as row %3.</source>
        <translation>Das Etikett der Seriennummer %1 wurde nachgedruckt (Zeile %2); die Aufzeichnung hält es als Zeile %3.</translation>
    </message>
    <message>
        <source>Reprint of serial %1: %2</source>
        <translation>Nachdruck der Seriennummer %1: %2</translation>
    </message>
    <message>
        <source>(recorded as row %1)</source>
        <translation>(aufgezeichnet als Zeile %1)</translation>
    </message>
    <message>
        <source>Exported to</source>
        <translation>Exportiert nach</translation>
    </message>
    <message>
        <source>Choose a profile</source>
        <translation>Profil wählen</translation>
    </message>
    <message>
        <source>Choose a record</source>
        <translation>Aufzeichnung wählen</translation>
    </message>
    <message>
        <source>Reprint label…</source>
        <translation>Etikett nachdrucken…</translation>
    </message>
    <message>
        <source>Why</source>
        <translation>Warum</translation>
    </message>
    <message>
        <source>Not a serial: %1</source>
        <translation>Keine Seriennummer: %1</translation>
    </message>
    <message>
        <source>From the next key on, the operator is %1.</source>
        <translation>Ab dem nächsten Schlüssel ist %1 der Bediener.</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>Keys in the tray</source>
        <translation>Schlüssel im Tray</translation>
    </message>
    <message>
        <source>Operator…</source>
        <translation>Bediener…</translation>
    </message>
    <message>
        <source>Another person at the station, from the next key on</source>
        <translation>Eine andere Person an der Station, ab dem nächsten Schlüssel</translation>
    </message>
    <message>
        <source>How many keys were put in for the next run; at its stop the window counts them (–: not counted)</source>
        <translation>Wie viele Schlüssel für den nächsten Lauf eingelegt wurden; bei seinem Halt zählt das Fenster sie (–: nicht gezählt)</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>The keys of this run as CSV or JSON, or the shift&apos;s report (.html)</source>
        <translation>Die Schlüssel dieses Laufs als CSV oder JSON, oder der Bericht der Schicht (.html)</translation>
    </message>
    <message>
        <source>Summary…</source>
        <translation>Übersicht…</translation>
    </message>
    <message>
        <source>Runs the result command again for a key issued before, and records that it did and why</source>
        <translation>Führt den Ergebnisbefehl für einen früher ausgegebenen Schlüssel erneut aus und zeichnet auf, dass und warum</translation>
    </message>
    <message>
        <source>The figures of this station since it was started</source>
        <translation>Die Zahlen dieser Station seit ihrem Start</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Sounds</source>
        <translation>Töne</translation>
    </message>
    <message>
        <source>A sound for each key: rising tones when issued, a buzz when not</source>
        <translation>Ein Ton für jeden Schlüssel: steigende Töne, wenn ausgegeben, ein Brummen, wenn nicht</translation>
    </message>
    <message>
        <source>The person at the station, recorded in each row</source>
        <translation>Wer an der Station arbeitet, in jeder Zeile aufgezeichnet</translation>
    </message>
    <message>
        <source>Keys of this run</source>
        <translation>Schlüssel dieses Laufs</translation>
    </message>
    <message>
        <source>Progress of the key</source>
        <translation>Fortschritt des Schlüssels</translation>
    </message>
    <message>
        <source>Counts of this run</source>
        <translation>Zählung dieses Laufs</translation>
    </message>
    <message>
        <source>Preview of the run</source>
        <translation>Vorschau des Laufs</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>Nummern</translation>
    </message>
    <message>
        <source>Load a profile and a record, then press Start.</source>
        <translation>Profil und Aufzeichnung laden, dann Start drücken.</translation>
    </message>
    <message>
        <source>memory: %1 words</source>
        <translation>Speicher: %1 Wörter</translation>
    </message>
    <message>
        <source>fields: %1</source>
        <translation>Felder: %1</translation>
    </message>
    <message>
        <source>counters: %1</source>
        <translation>Zähler: %1</translation>
    </message>
    <message>
        <source>key slot %1</source>
        <translation>Schlüsselplatz %1</translation>
    </message>
    <message>
        <source>key slot %1 (check value %2)</source>
        <translation>Schlüsselplatz %1 (Prüfwert %2)</translation>
    </message>
    <message>
        <source>product ID: %1</source>
        <translation>Produkt-ID: %1</translation>
    </message>
    <message>
        <source>Writes</source>
        <translation>Schreibt</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>Zeiten</translation>
    </message>
    <message>
        <source>a new key waits %1 ms before it is touched; the place is looked at every %2 ms</source>
        <translation>ein neuer Schlüssel wartet %1 ms, bevor er berührt wird; der Platz wird alle %2 ms angesehen</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Auftrag</translation>
    </message>
    <message>
        <source>lot</source>
        <translation>Los</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächste</translation>
    </message>
    <message>
        <source>Unfinished: row %1, serial %2, started %3: the key may hold part of the profile and is not issued; put it in to program it again.</source>
        <translation>Unvollendet: Zeile %1, Seriennummer %2, begonnen %3: Der Schlüssel kann einen Teil des Profils enthalten und ist nicht ausgegeben; zum erneuten Programmieren einstecken.</translation>
    </message>
</context>
<context>
    <name>station::SummaryView</name>
    <message>
        <source>Summary of this station</source>
        <translation>Übersicht dieser Station</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Keys since %1: %2</source>
        <translation>Schlüssel seit %1: %2</translation>
    </message>
    <message>
        <source>Yield: %1 % (first pass: %2 %)</source>
        <translation>Ausbeute: %1 % (im ersten Durchgang: %2 %)</translation>
    </message>
    <message>
        <source>Issued per hour of running time: %1</source>
        <translation>Ausgegeben je Stunde Laufzeit: %1</translation>
    </message>
    <message>
        <source>Time per key (median): %1 s</source>
        <translation>Zeit je Schlüssel (Median): %1 s</translation>
    </message>
    <message>
        <source>Failures by step: %1</source>
        <translation>Fehler nach Schritt: %1</translation>
    </message>
    <message>
        <source>Failures by advice: %1</source>
        <translation>Fehler nach Empfehlung: %1</translation>
    </message>
    <message>
        <source>Keys issued per hour</source>
        <translation>Ausgegebene Schlüssel je Stunde</translation>
    </message>
</context>
<context>
    <name>station::Worker</name>
    <message>
        <source>load a profile and a record first</source>
        <translation>zuerst ein Profil und eine Aufzeichnung laden</translation>
    </message>
</context>
<context>
    <name>texts::Captions</name>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Cryptography</source>
        <translation>Kryptographie</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Modul</source>
        <translation>Modul</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Product ID</source>
        <translation>Product ID</translation>
    </message>
    <message>
        <source>Versions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <source>Modul Software</source>
        <translation>Modul Software</translation>
    </message>
    <message>
        <source>Modul Hardware</source>
        <translation>Modul Hardware</translation>
    </message>
    <message>
        <source>API/Library</source>
        <translation>API/Bibliothek</translation>
    </message>
    <message>
        <source>Write Product ID</source>
        <translation>Schreibe Product ID</translation>
    </message>
    <message>
        <source>Read Properties</source>
        <translation>Lese Eigenschaften</translation>
    </message>
    <message>
        <source>Read Memory</source>
        <translation>Lese Speicher</translation>
    </message>
    <message>
        <source>Write Memory</source>
        <translation>Schreibe Speicher</translation>
    </message>
    <message>
        <source>Read Counter</source>
        <translation>Lese Zähler</translation>
    </message>
    <message>
        <source>Write Counter</source>
        <translation>Schreibe Zähler</translation>
    </message>
    <message>
        <source>Use Key No.:</source>
        <translation>Benutze Schlüssel Nr.:</translation>
    </message>
    <message>
        <source>128-Bit Key</source>
        <translation>128-Bit Schlüssel</translation>
    </message>
    <message>
        <source>Write Key</source>
        <translation>Schreibe Schlüssel </translation>
    </message>
    <message>
        <source>Data En-/Decryption</source>
        <translation>Daten Ver-/Entschlüsseln</translation>
    </message>
    <message>
        <source>Encrypt Data</source>
        <translation>Verschlüssel Daten</translation>
    </message>
    <message>
        <source>Decrypt Data</source>
        <translation>Entschlüssel Daten</translation>
    </message>
    <message>
        <source>Select Language</source>
        <translation>Sprachauswahl</translation>
    </message>
    <message>
        <source>Number Radix</source>
        <translation>Zahlendarstellung</translation>
    </message>
    <message>
        <source>Decimal</source>
        <translation>Dezimal</translation>
    </message>
    <message>
        <source>Hexadecimal</source>
        <translation>Hexadezimal</translation>
    </message>
    <message>
        <source>Addr.</source>
        <translation>Adr.</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>Nu.</translation>
    </message>
    <message>
        <source>64-Bit Input Data</source>
        <translation>64-Bit Eingabe-Daten</translation>
    </message>
    <message>
        <source>64-Bit Result Data</source>
        <translation>64-Bit Ergebnis-Daten</translation>
    </message>
    <message>
        <source>Generate Random Key</source>
        <translation>Erzeuge Zufalls-Schlüssel</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren…</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
</context>
<context>
    <name>texts::Errors</name>
    <message>
        <source>Keravon not found!</source>
        <translation>Keravon nicht gefunden!</translation>
    </message>
    <message>
        <source>LPT-Port busy!</source>
        <translation>LPT-Port belegt!</translation>
    </message>
    <message>
        <source>LPT-Port open Error!</source>
        <translation>LPT-Port Fehler beim Öffnen!</translation>
    </message>
    <message>
        <source>LPT-Port not found!</source>
        <translation>LPT-Port nicht gefunden!</translation>
    </message>
    <message>
        <source>Function not supported by Modul!</source>
        <translation>Funktion von Modul nicht unterstützt!</translation>
    </message>
    <message>
        <source>Function Parameter invalid!</source>
        <translation>Funktions-Parameter ungültig!</translation>
    </message>
    <message>
        <source>Before writing memory has to be read!</source>
        <translation>Vor dem Schreiben muss Speicher gelesen werden!</translation>
    </message>
    <message>
        <source>Before writing counters have to be read!</source>
        <translation>Vor dem Schreiben müssen Zähler gelesen werden!</translation>
    </message>
</context>
<context>
    <name>texts::Help</name>
    <message>
        <source>Product ID</source>
        <translation>Product ID</translation>
    </message>
    <message>
        <source>Key word %1 of 4</source>
        <translation>Schlüsselwort %1 von 4</translation>
    </message>
    <message>
        <source>Input word %1</source>
        <translation>Eingabewort %1</translation>
    </message>
    <message>
        <source>Result word %1</source>
        <translation>Ergebniswort %1</translation>
    </message>
    <message>
        <source>Key slot</source>
        <translation>Schlüsselplatz</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Data memory</source>
        <translation>Datenspeicher</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Number radix</source>
        <translation>Zahlendarstellung</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Writes the product ID in the field to the attached key</source>
        <translation>Schreibt die Product ID aus dem Feld auf den angeschlossenen Schlüssel</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Keravon Manager logo</source>
        <translation>Logo von Keravon Manager</translation>
    </message>
    <message>
        <source>The product ID that Write Product ID puts on the key</source>
        <translation>Die Product ID, die Schreibe Product ID auf den Schlüssel schreibt</translation>
    </message>
    <message>
        <source>Part %1 of the 128-bit key for the chosen key slot</source>
        <translation>Teil %1 des 128-Bit-Schlüssels für den gewählten Schlüsselplatz</translation>
    </message>
    <message>
        <source>Word %1 of the 64-bit block to encrypt or decrypt</source>
        <translation>Wort %1 des 64-Bit-Blocks zum Ver- oder Entschlüsseln</translation>
    </message>
    <message>
        <source>Word %1 of the key&apos;s answer, read only</source>
        <translation>Wort %1 der Antwort des Schlüssels, nur lesbar</translation>
    </message>
    <message>
        <source>After the last whole block: takes no input</source>
        <translation>Nach dem letzten ganzen Block: keine Eingabe</translation>
    </message>
    <message>
        <source>Scroll the tabs left</source>
        <translation>Reiter nach links blättern</translation>
    </message>
    <message>
        <source>Scroll the tabs right</source>
        <translation>Reiter nach rechts blättern</translation>
    </message>
    <message>
        <source>Word %1</source>
        <translation>Wort %1</translation>
    </message>
    <message>
        <source>Counter %1</source>
        <translation>Zähler %1</translation>
    </message>
    <message>
        <source>The key slot that Write Key, Encrypt Data and Decrypt Data use</source>
        <translation>Der Schlüsselplatz, den Schreibe Schlüssel, Verschlüssel Daten und Entschlüssel Daten nutzen</translation>
    </message>
    <message>
        <source>The language of the window&apos;s texts</source>
        <translation>Die Sprache der Texte des Fensters</translation>
    </message>
    <message>
        <source>Shows and reads the values as decimal numbers</source>
        <translation>Zeigt und liest die Werte als Dezimalzahlen</translation>
    </message>
    <message>
        <source>Shows and reads the values as hexadecimal numbers</source>
        <translation>Zeigt und liest die Werte als Hexadezimalzahlen</translation>
    </message>
    <message>
        <source>The key&apos;s type, serial number, versions and product ID</source>
        <translation>Typ, Seriennummer, Versionen und Product ID des Schlüssels</translation>
    </message>
    <message>
        <source>Reads the attached key&apos;s properties</source>
        <translation>Liest die Eigenschaften des angeschlossenen Schlüssels</translation>
    </message>
    <message>
        <source>Reads the key&apos;s data memory into the table</source>
        <translation>Liest den Datenspeicher des Schlüssels in die Tabelle</translation>
    </message>
    <message>
        <source>Writes the changed blocks of the table to the key</source>
        <translation>Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel</translation>
    </message>
    <message>
        <source>Reads the key&apos;s counters into the table</source>
        <translation>Liest die Zähler des Schlüssels in die Tabelle</translation>
    </message>
    <message>
        <source>Writes every counter of the table to the key</source>
        <translation>Schreibt alle Zähler der Tabelle auf den Schlüssel</translation>
    </message>
    <message>
        <source>Writes the 128-bit key into the chosen key slot</source>
        <translation>Schreibt den 128-Bit-Schlüssel in den gewählten Schlüsselplatz</translation>
    </message>
    <message>
        <source>Makes a random key and puts it on the clipboard for 30 seconds</source>
        <translation>Erzeugt einen Zufallsschlüssel und legt ihn für 30 Sekunden in das Clipboard</translation>
    </message>
    <message>
        <source>Lets the key encrypt the input block with the key in the chosen slot</source>
        <translation>Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes verschlüsseln</translation>
    </message>
    <message>
        <source>Lets the key decrypt the input block with the key in the chosen slot</source>
        <translation>Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes entschlüsseln</translation>
    </message>
    <message>
        <source>The key&apos;s data memory, read and written by block</source>
        <translation>Der Datenspeicher des Schlüssels, blockweise gelesen und geschrieben</translation>
    </message>
    <message>
        <source>The key&apos;s counters, read and written</source>
        <translation>Die Zähler des Schlüssels, gelesen und geschrieben</translation>
    </message>
    <message>
        <source>The keys in the key slots and the key&apos;s own cipher</source>
        <translation>Die Schlüssel der Schlüsselplätze und die Verschlüsselung des Schlüssels</translation>
    </message>
    <message>
        <source>The language and how numbers are shown</source>
        <translation>Die Sprache und wie Zahlen gezeigt werden</translation>
    </message>
</context>
<context>
    <name>texts::Status</name>
    <message>
        <source>Keravon found!</source>
        <translation>Keravon gefunden!</translation>
    </message>
    <message>
        <source>Product ID successfully written!</source>
        <translation>Product ID erfolgreich geschrieben!</translation>
    </message>
    <message>
        <source>Data successful read!</source>
        <translation>Daten erfolgreich gelesen!</translation>
    </message>
    <message>
        <source>Data successful written!</source>
        <translation>Daten erfolgreich geschrieben!</translation>
    </message>
    <message>
        <source>Counter successfully read!</source>
        <translation>Zähler erfolgreich gelesen!</translation>
    </message>
    <message>
        <source>Counter successfully written!</source>
        <translation>Zähler erfolgreich geschrieben!</translation>
    </message>
    <message>
        <source>Encryption successful!</source>
        <translation>Verschlüsselung erfolgreich!</translation>
    </message>
    <message>
        <source>Decryption successful!</source>
        <translation>Entschlüsselung erfolgreich!</translation>
    </message>
    <message>
        <source>Key successfully written!</source>
        <translation>Schlüssel erfolgreich geschrieben!</translation>
    </message>
    <message>
        <source>Reading Data ...</source>
        <translation>Lese Daten ...</translation>
    </message>
    <message>
        <source>Writing Data ...</source>
        <translation>Schreibe Daten ...</translation>
    </message>
    <message>
        <source>Reading Counter </source>
        <translation>Lese Zähler </translation>
    </message>
    <message>
        <source>Writing Counter </source>
        <translation>Schreibe Zähler </translation>
    </message>
    <message>
        <source>Function not supported by attached Modul!</source>
        <translation>Funktion wird von Modul nicht unterstützt!</translation>
    </message>
    <message>
        <source>Input invalid! Please enter Numbers between </source>
        <translation>Eingabe fehlerhaft! Bitte geben Sie Zahlen zwischen </translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
    <message>
        <source> !</source>
        <translation> ein!</translation>
    </message>
    <message>
        <source>Keravon Manager: Error!</source>
        <translation>Keravon Manager: Fehler!</translation>
    </message>
    <message>
        <source>Keravon Manager: Info</source>
        <translation>Keravon Manager: Information</translation>
    </message>
    <message>
        <source>Keravon Manager: Question</source>
        <translation>Keravon Manager: Frage</translation>
    </message>
    <message>
        <source>Key was also copied to Clipboard!</source>
        <translation>Der Schlüssel wurde ebenfalls in das Clipboard kopiert</translation>
    </message>
    <message>
        <source>You are about to make changes to the Keravon Modul! You want to continue?</source>
        <translation>Sie sind dabei Änderungen am Keravon Modul vorzunehmen! Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>The attached key (serial </source>
        <translation>Der angeschlossene Schlüssel (Seriennummer </translation>
    </message>
    <message>
        <source>) is not the key that was read (serial </source>
        <translation>) ist nicht der gelesene Schlüssel (Seriennummer </translation>
    </message>
    <message>
        <source>). Write everything shown to it?</source>
        <translation>). Alles Angezeigte auf ihn schreiben?</translation>
    </message>
    <message>
        <source>The simulated key is in use.</source>
        <translation>Der simulierte Schlüssel wird verwendet.</translation>
    </message>
    <message>
        <source>Export failed: </source>
        <translation>Export fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Import failed: </source>
        <translation>Import fehlgeschlagen: </translation>
    </message>
    <message>
        <source>The file holds %1 values; this table takes %2.</source>
        <translation>Die Datei enthält %1 Werte; diese Tabelle nimmt %2 auf.</translation>
    </message>
    <message>
        <source> It is removed from the clipboard in 30 seconds.</source>
        <translation>. Er wird in 30 Sekunden aus dem Clipboard entfernt.</translation>
    </message>
    <message>
        <source>Exported to </source>
        <translation>Exportiert nach </translation>
    </message>
    <message>
        <source>no number in row </source>
        <translation>keine Zahl in Zeile </translation>
    </message>
</context>
</TS>
