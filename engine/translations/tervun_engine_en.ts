<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TervunEngine</name>
    <message>
        <source>Die Datei oder der Ordner ist nicht vorhanden</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>Keine Berechtigung</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Das Dateisystem ist schreibgeschützt</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>Kein Speicherplatz mehr auf dem Datenträger</source>
        <translation>No space left on the drive</translation>
    </message>
    <message>
        <source>Das Speicherkontingent ist erschöpft</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>Ein Teil des Pfades ist kein Ordner</source>
        <translation>A part of the path is not a folder</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>Zu viele Ebenen symbolischer Verknüpfungen</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>Das ist ein Ordner</source>
        <translation>This is a folder</translation>
    </message>
    <message>
        <source>Nicht genügend Arbeitsspeicher</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Systemfehler %1</source>
        <extracomment>%1 is the system&apos;s error number.</extracomment>
        <translation>System error %1</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ wurde nicht gefunden.</source>
        <translation>The source file “%1” was not found.</translation>
    </message>
    <message>
        <source>„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.</source>
        <translation>“%1” is not a regular file and cannot be read.</translation>
    </message>
    <message>
        <source>Beim Lesen der Quelldatei „%1“ ist ein Fehler aufgetreten (%2).</source>
        <translation>An error occurred while reading the source file “%1” (%2).</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ kann nicht gelesen werden (%2).</source>
        <translation>The source file “%1” cannot be read (%2).</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ wurde während des Lesens verkürzt.</source>
        <translation>The source file “%1” was shortened while it was read.</translation>
    </message>
    <message>
        <source>Der Name der Zieldatei „%1“ ist ungültig.</source>
        <translation>The name of the target file “%1” is invalid.</translation>
    </message>
    <message>
        <source>Der Ordner der Zieldatei „%1“ existiert nicht.</source>
        <translation>The folder of the target file “%1” does not exist.</translation>
    </message>
    <message>
        <source>Das Ziel „%1“ ist ein Ordner.</source>
        <translation>The target “%1” is a folder.</translation>
    </message>
    <message>
        <source>Das Ziel „%1“ ist keine gewöhnliche Datei.</source>
        <translation>The target “%1” is not a regular file.</translation>
    </message>
    <message>
        <source>Quelldatei und Zieldatei sind dieselbe Datei. Sie würde beim Schreiben zerstört; bitte wählen Sie eine andere Zieldatei.</source>
        <translation>The source file and the target file are the same file. Writing would destroy it; please choose another target file.</translation>
    </message>
    <message>
        <source>Auf dem Datenträger der Zieldatei „%1“ ist nicht genug Platz (%2). Eine vorhandene Zieldatei bleibt unverändert.</source>
        <translation>The disk of the target file “%1” has not enough space (%2). An existing target file is left unchanged.</translation>
    </message>
    <message>
        <source>Beim Schreiben der Zieldatei „%1“ ist ein Fehler aufgetreten (%2). Eine vorhandene Zieldatei bleibt unverändert.</source>
        <translation>An error occurred while writing the target file “%1” (%2). An existing target file is left unchanged.</translation>
    </message>
    <message>
        <source>In den Ordner der Zieldatei „%1“ kann nicht geschrieben werden (%2).</source>
        <translation>The folder of the target file “%1” cannot be written to (%2).</translation>
    </message>
    <message>
        <source>Die Kryptobibliothek konnte nicht gestartet werden.</source>
        <translation>The crypto library could not be started.</translation>
    </message>
    <message>
        <source>Es ist keine Quelldatei angegeben.</source>
        <translation>No source file is given.</translation>
    </message>
    <message>
        <source>Es ist keine Zieldatei angegeben.</source>
        <translation>No target file is given.</translation>
    </message>
    <message>
        <source>Für die Schlüsselableitung ist nicht genug Arbeitsspeicher frei.</source>
        <translation>There is not enough free memory for the key derivation.</translation>
    </message>
    <message>
        <source>Zum Verschlüsseln ist eine Passphrase nötig. Bitte geben Sie in den Einstellungen eine Passphrase ein.</source>
        <translation>Encrypting needs a passphrase. Please enter a passphrase in the settings.</translation>
    </message>
    <message>
        <source>Ungültige Verschlüsselungsparameter.</source>
        <translation>Invalid encryption parameters.</translation>
    </message>
    <message>
        <source>Bitte geben Sie in den Einstellungen die Passphrase ein, mit der die Datei verschlüsselt wurde.</source>
        <translation>Please enter in the settings the passphrase the file was encrypted with.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist keine mit Tervun verschlüsselte Datei.</source>
        <translation>The file “%1” is not a file encrypted by Tervun.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde in einem Dateiformat verschlüsselt, das diese Version nicht kennt.</source>
        <translation>The file “%1” was encrypted in a file format this version does not know.</translation>
    </message>
    <message>
        <source>Der Dateikopf von „%1“ ist beschädigt oder unvollständig.</source>
        <translation>The file header of “%1” is damaged or incomplete.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ lässt sich nicht entschlüsseln: Passphrasen oder Matrix sind falsch, oder der Dateikopf ist beschädigt.</source>
        <translation>The file “%1” cannot be decrypted: the passphrases or the matrix are wrong, or the file header is damaged.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist unvollständig: das Ende der verschlüsselten Daten fehlt.</source>
        <translation>The file “%1” is incomplete: the end of the encrypted data is missing.</translation>
    </message>
    <message>
        <source>Hinter dem Ende der verschlüsselten Daten in „%1“ folgen weitere Bytes; die Datei wurde verändert.</source>
        <translation>After the end of the encrypted data in “%1” more bytes follow; the file was changed.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt, unvollständig oder wurde verändert (Block %2).</source>
        <extracomment>%2 is the number of the damaged block, counted from 1.</extracomment>
        <translation>The file “%1” is damaged, incomplete or was changed (block %2).</translation>
    </message>
    <message>
        <source>Es läuft bereits eine Ver- oder Entschlüsselung.</source>
        <translation>An encryption or decryption is already running.</translation>
    </message>
    <message>
        <source>Ungültiger Aufruf: Der Datensatz oder ein Dateiname fehlt.</source>
        <translation>Invalid call: the record or a file name is missing.</translation>
    </message>
    <message>
        <source>Der Name der Quelldatei enthält ungültige Zeichen.</source>
        <translation>The name of the source file contains invalid characters.</translation>
    </message>
    <message>
        <source>Der Name der Zieldatei enthält ungültige Zeichen.</source>
        <translation>The name of the target file contains invalid characters.</translation>
    </message>
    <message>
        <source>Die Matrixdatei „%1“ kann nicht gelesen werden.</source>
        <translation>The matrix file “%1” cannot be read.</translation>
    </message>
    <message>
        <source>Eine Matrixdatei muss genau 1024 Bytes enthalten; „%1“ passt nicht.</source>
        <translation>A matrix file must hold exactly 1024 bytes; “%1” does not.</translation>
    </message>
    <message>
        <source>TERVUN Engine - Einstellungen</source>
        <translation>TERVUN Engine - Settings</translation>
    </message>
    <message>
        <source>Passphrasen anzeigen</source>
        <translation>Show passphrases</translation>
    </message>
    <message>
        <source>Standardmatrix</source>
        <translation>Standard matrix</translation>
    </message>
    <message>
        <source>Matrix laden …</source>
        <translation>Load matrix …</translation>
    </message>
    <message>
        <source>MMX-Wortform verwenden</source>
        <translation>Use the MMX word form</translation>
    </message>
    <message>
        <source>Verschlüsselungsrunden</source>
        <translation>Cipher rounds</translation>
    </message>
    <message>
        <source>Matrixgröße</source>
        <translation>Matrix size</translation>
    </message>
    <message>
        <source>Schlüsselableitung (Stärke)</source>
        <translation>Key derivation (strength)</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Kennung %1</source>
        <extracomment>%1 is the matrix&apos;s fingerprint in hexadecimal groups.</extracomment>
        <translation>Fingerprint %1</translation>
    </message>
    <message>
        <source>Argon2id, %1 Durchgänge, %2 MiB</source>
        <extracomment>%1 is Argon2&apos;s number of passes, %2 its memory in MiB.</extracomment>
        <translation>Argon2id, %1 passes, %2 MiB</translation>
    </message>
    <message>
        <source>Matrix laden</source>
        <translation>Load matrix</translation>
    </message>
</context>
</TS>
