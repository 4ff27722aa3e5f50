<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="de">
<context>
    <name>TervunEngine</name>
    <message>
        <source>Die Datei oder der Ordner ist nicht vorhanden</source>
        <translation>Die Datei oder der Ordner ist nicht vorhanden</translation>
    </message>
    <message>
        <source>Keine Berechtigung</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message>
        <source>Das Dateisystem ist schreibgeschützt</source>
        <translation>Das Dateisystem ist schreibgeschützt</translation>
    </message>
    <message>
        <source>Kein Speicherplatz mehr auf dem Datenträger</source>
        <translation>Kein Speicherplatz mehr auf dem Datenträger</translation>
    </message>
    <message>
        <source>Das Speicherkontingent ist erschöpft</source>
        <translation>Das Speicherkontingent ist erschöpft</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß</source>
        <translation>Die Datei ist zu groß</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler</source>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
    <message>
        <source>Ein Teil des Pfades ist kein Ordner</source>
        <translation>Ein Teil des Pfades ist kein Ordner</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang</source>
        <translation>Der Dateiname ist zu lang</translation>
    </message>
    <message>
        <source>Zu viele Ebenen symbolischer Verknüpfungen</source>
        <translation>Zu viele Ebenen symbolischer Verknüpfungen</translation>
    </message>
    <message>
        <source>Das ist ein Ordner</source>
        <translation>Das ist ein Ordner</translation>
    </message>
    <message>
        <source>Nicht genügend Arbeitsspeicher</source>
        <translation>Nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Systemfehler %1</source>
        <extracomment>%1 is the system&apos;s error number.</extracomment>
        <translation>Systemfehler %1</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ wurde nicht gefunden.</source>
        <translation>Die Quelldatei „%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.</source>
        <translation>„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Beim Lesen der Quelldatei „%1“ ist ein Fehler aufgetreten (%2).</source>
        <translation>Beim Lesen der Quelldatei „%1“ ist ein Fehler aufgetreten (%2).</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ kann nicht gelesen werden (%2).</source>
        <translation>Die Quelldatei „%1“ kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>Die Quelldatei „%1“ wurde während des Lesens verkürzt.</source>
        <translation>Die Quelldatei „%1“ wurde während des Lesens verkürzt.</translation>
    </message>
    <message>
        <source>Der Name der Zieldatei „%1“ ist ungültig.</source>
        <translation>Der Name der Zieldatei „%1“ ist ungültig.</translation>
    </message>
    <message>
        <source>Der Ordner der Zieldatei „%1“ existiert nicht.</source>
        <translation>Der Ordner der Zieldatei „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>Das Ziel „%1“ ist ein Ordner.</source>
        <translation>Das Ziel „%1“ ist ein Ordner.</translation>
    </message>
    <message>
        <source>Das Ziel „%1“ ist keine gewöhnliche Datei.</source>
        <translation>Das Ziel „%1“ ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>Quelldatei und Zieldatei sind dieselbe Datei. Sie würde beim Schreiben zerstört; bitte wählen Sie eine andere Zieldatei.</source>
        <translation>Quelldatei und Zieldatei sind dieselbe Datei. Sie würde beim Schreiben zerstört; bitte wählen Sie eine andere Zieldatei.</translation>
    </message>
    <message>
        <source>Auf dem Datenträger der Zieldatei „%1“ ist nicht genug Platz (%2). Eine vorhandene Zieldatei bleibt unverändert.</source>
        <translation>Auf dem Datenträger der Zieldatei „%1“ ist nicht genug Platz (%2). Eine vorhandene Zieldatei bleibt unverändert.</translation>
    </message>
    <message>
        <source>Beim Schreiben der Zieldatei „%1“ ist ein Fehler aufgetreten (%2). Eine vorhandene Zieldatei bleibt unverändert.</source>
        <translation>Beim Schreiben der Zieldatei „%1“ ist ein Fehler aufgetreten (%2). Eine vorhandene Zieldatei bleibt unverändert.</translation>
    </message>
    <message>
        <source>In den Ordner der Zieldatei „%1“ kann nicht geschrieben werden (%2).</source>
        <translation>In den Ordner der Zieldatei „%1“ kann nicht geschrieben werden (%2).</translation>
    </message>
    <message>
        <source>Die Kryptobibliothek konnte nicht gestartet werden.</source>
        <translation>Die Kryptobibliothek konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Es ist keine Quelldatei angegeben.</source>
        <translation>Es ist keine Quelldatei angegeben.</translation>
    </message>
    <message>
        <source>Es ist keine Zieldatei angegeben.</source>
        <translation>Es ist keine Zieldatei angegeben.</translation>
    </message>
    <message>
        <source>Für die Schlüsselableitung ist nicht genug Arbeitsspeicher frei.</source>
        <translation>Für die Schlüsselableitung ist nicht genug Arbeitsspeicher frei.</translation>
    </message>
    <message>
        <source>Zum Verschlüsseln ist eine Passphrase nötig. Bitte geben Sie in den Einstellungen eine Passphrase ein.</source>
        <translation>Zum Verschlüsseln ist eine Passphrase nötig. Bitte geben Sie in den Einstellungen eine Passphrase ein.</translation>
    </message>
    <message>
        <source>Ungültige Verschlüsselungsparameter.</source>
        <translation>Ungültige Verschlüsselungsparameter.</translation>
    </message>
    <message>
        <source>Bitte geben Sie in den Einstellungen die Passphrase ein, mit der die Datei verschlüsselt wurde.</source>
        <translation>Bitte geben Sie in den Einstellungen die Passphrase ein, mit der die Datei verschlüsselt wurde.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist keine mit Tervun verschlüsselte Datei.</source>
        <translation>Die Datei „%1“ ist keine mit Tervun verschlüsselte Datei.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde in einem Dateiformat verschlüsselt, das diese Version nicht kennt.</source>
        <translation>Die Datei „%1“ wurde in einem Dateiformat verschlüsselt, das diese Version nicht kennt.</translation>
    </message>
    <message>
        <source>Der Dateikopf von „%1“ ist beschädigt oder unvollständig.</source>
        <translation>Der Dateikopf von „%1“ ist beschädigt oder unvollständig.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ lässt sich nicht entschlüsseln: Passphrasen oder Matrix sind falsch, oder der Dateikopf ist beschädigt.</source>
        <translation>Die Datei „%1“ lässt sich nicht entschlüsseln: Passphrasen oder Matrix sind falsch, oder der Dateikopf ist beschädigt.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist unvollständig: das Ende der verschlüsselten Daten fehlt.</source>
        <translation>Die Datei „%1“ ist unvollständig: das Ende der verschlüsselten Daten fehlt.</translation>
    </message>
    <message>
        <source>Hinter dem Ende der verschlüsselten Daten in „%1“ folgen weitere Bytes; die Datei wurde verändert.</source>
        <translation>Hinter dem Ende der verschlüsselten Daten in „%1“ folgen weitere Bytes; die Datei wurde verändert.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt, unvollständig oder wurde verändert (Block %2).</source>
        <extracomment>%2 is the number of the damaged block, counted from 1.</extracomment>
        <translation>Die Datei „%1“ ist beschädigt, unvollständig oder wurde verändert (Block %2).</translation>
    </message>
    <message>
        <source>Es läuft bereits eine Ver- oder Entschlüsselung.</source>
        <translation>Es läuft bereits eine Ver- oder Entschlüsselung.</translation>
    </message>
    <message>
        <source>Ungültiger Aufruf: Der Datensatz oder ein Dateiname fehlt.</source>
        <translation>Ungültiger Aufruf: Der Datensatz oder ein Dateiname fehlt.</translation>
    </message>
    <message>
        <source>Der Name der Quelldatei enthält ungültige Zeichen.</source>
        <translation>Der Name der Quelldatei enthält ungültige Zeichen.</translation>
    </message>
    <message>
        <source>Der Name der Zieldatei enthält ungültige Zeichen.</source>
        <translation>Der Name der Zieldatei enthält ungültige Zeichen.</translation>
    </message>
    <message>
        <source>Die Matrixdatei „%1“ kann nicht gelesen werden.</source>
        <translation>Die Matrixdatei „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Eine Matrixdatei muss genau 1024 Bytes enthalten; „%1“ passt nicht.</source>
        <translation>Eine Matrixdatei muss genau 1024 Bytes enthalten; „%1“ passt nicht.</translation>
    </message>
    <message>
        <source>TERVUN Engine - Einstellungen</source>
        <translation>TERVUN Engine - Einstellungen</translation>
    </message>
    <message>
        <source>Passphrasen anzeigen</source>
        <translation>Passphrasen anzeigen</translation>
    </message>
    <message>
        <source>Standardmatrix</source>
        <translation>Standardmatrix</translation>
    </message>
    <message>
        <source>Matrix laden …</source>
        <translation>Matrix laden …</translation>
    </message>
    <message>
        <source>MMX-Wortform verwenden</source>
        <translation>MMX-Wortform verwenden</translation>
    </message>
    <message>
        <source>Verschlüsselungsrunden</source>
        <translation>Verschlüsselungsrunden</translation>
    </message>
    <message>
        <source>Matrixgröße</source>
        <translation>Matrixgröße</translation>
    </message>
    <message>
        <source>Schlüsselableitung (Stärke)</source>
        <translation>Schlüsselableitung (Stärke)</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Kennung %1</source>
        <extracomment>%1 is the matrix&apos;s fingerprint in hexadecimal groups.</extracomment>
        <translation>Kennung %1</translation>
    </message>
    <message>
        <source>Argon2id, %1 Durchgänge, %2 MiB</source>
        <extracomment>%1 is Argon2&apos;s number of passes, %2 its memory in MiB.</extracomment>
        <translation>Argon2id, %1 Durchgänge, %2 MiB</translation>
    </message>
    <message>
        <source>Matrix laden</source>
        <translation>Matrix laden</translation>
    </message>
</context>
</TS>
