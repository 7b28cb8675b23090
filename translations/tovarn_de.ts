<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Logger</name>
    <message>
        <source>POWER</source>
        <translation>EIN/AUS</translation>
    </message>
    <message>
        <source>HEIGHT</source>
        <translation>HÖHE</translation>
    </message>
    <message>
        <source>JOBS</source>
        <translation>AUFTRÄGE</translation>
    </message>
    <message>
        <source>MAINMENU</source>
        <translation>HAUPTMENÜ</translation>
    </message>
    <message>
        <source>NOZZLE</source>
        <translation>DÜSEN</translation>
    </message>
    <message>
        <source>PRINT</source>
        <translation>DRUCKEN</translation>
    </message>
    <message>
        <source>TABLE</source>
        <translation>TISCH</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>ENTER</source>
        <translation>EINGABE</translation>
    </message>
    <message>
        <source>MENU ACTION</source>
        <translation>MENÜAKTION</translation>
    </message>
    <message>
        <source>PRINT PROGRESS</source>
        <translation>DRUCKFORTSCHRITT</translation>
    </message>
    <message>
        <source>COLOR LAYER WAIT START</source>
        <translation>FARBSCHICHT WARTEN START</translation>
    </message>
    <message>
        <source>POWER DOWN</source>
        <translation>AUSSCHALTEN</translation>
    </message>
    <message>
        <source>TABLE MOTOR OFF</source>
        <translation>TISCHMOTOR AUS</translation>
    </message>
    <message>
        <source>SET SYSTEM CLOCK</source>
        <translation>SYSTEMUHR STELLEN</translation>
    </message>
    <message>
        <source>SET LIFETIME PRINT</source>
        <translation>GESAMTDRUCKE SETZEN</translation>
    </message>
    <message>
        <source>CLEAR PROJECT PRINT</source>
        <translation>PROJEKTDRUCKE LÖSCHEN</translation>
    </message>
    <message>
        <source>NOZZLE CHECK</source>
        <translation>DÜSENTEST</translation>
    </message>
    <message>
        <source>ENCODER FAIL</source>
        <translation>ENCODERFEHLER</translation>
    </message>
    <message>
        <source>PLATFORM FAIL</source>
        <translation>PLATTFORMFEHLER</translation>
    </message>
    <message>
        <source>BUTTON PRESS</source>
        <translation>TASTENDRUCK</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>AKTUALISIEREN</translation>
    </message>
    <message>
        <source>EJECT USB</source>
        <translation>USB AUSWERFEN</translation>
    </message>
    <message>
        <source>RESTART PRINTER</source>
        <translation>DRUCKER NEU STARTEN</translation>
    </message>
    <message>
        <source>SELECT</source>
        <translation>AUSWAHL</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>NÄCHSTER</translation>
    </message>
    <message>
        <source>PREVIOUS</source>
        <translation>VORHERIGER</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>CANCELED</source>
        <translation>ABGEBROCHEN</translation>
    </message>
    <message>
        <source>SAVED</source>
        <translation>GESPEICHERT</translation>
    </message>
    <message>
        <source>REMOVE</source>
        <translation>ENTFERNEN</translation>
    </message>
    <message>
        <source>REMOVED</source>
        <translation>ENTFERNT</translation>
    </message>
    <message>
        <source>PAUSE PRINT</source>
        <translation>DRUCK PAUSIEREN</translation>
    </message>
    <message>
        <source>CANCEL PRINT</source>
        <translation>DRUCK ABBRECHEN</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>LÖSCHEN</translation>
    </message>
    <message>
        <source>UNSELECT ALL</source>
        <translation>AUSWAHL AUFHEBEN</translation>
    </message>
    <message>
        <source>PREVIEW READY</source>
        <translation>VORSCHAU BEREIT</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Basis</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>EnterMenu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>RELEASED</source>
        <translation>LOSGELASSEN</translation>
    </message>
    <message>
        <source>DIAGNOSTICS</source>
        <translation>DIAGNOSE</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFO</translation>
    </message>
    <message>
        <source>CONTROL</source>
        <translation>STEUERUNG</translation>
    </message>
    <message>
        <source>JOB</source>
        <translation>AUFTRAG</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Intern</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Back to parent menu</source>
        <translation>Zurück zum übergeordneten Menü</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Eject Media</source>
        <translation>Medium auswerfen</translation>
    </message>
    <message>
        <source>Powerup Menu</source>
        <translation>Einschaltmenü</translation>
    </message>
    <message>
        <source>Powerdown Menu</source>
        <translation>Ausschaltmenü</translation>
    </message>
    <message>
        <source>Nozzle Menu</source>
        <translation>Düsenmenü</translation>
    </message>
    <message>
        <source>Hidden Menu</source>
        <translation>Verstecktes Menü</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>From internal memory</source>
        <translation>Aus internem Speicher</translation>
    </message>
    <message>
        <source>From SD card</source>
        <translation>Von SD-Karte</translation>
    </message>
    <message>
        <source>Jobs</source>
        <translation>Aufträge</translation>
    </message>
    <message>
        <source>Jobs display</source>
        <translation>Auftragsanzeige</translation>
    </message>
    <message>
        <source>Jobs detail</source>
        <translation>Auftragsdetails</translation>
    </message>
    <message>
        <source>Jobs detail ink usage</source>
        <translation>Auftragsdetails Tintenverbrauch</translation>
    </message>
    <message>
        <source>Jobs select</source>
        <translation>Auftragsauswahl</translation>
    </message>
    <message>
        <source>From Front USB</source>
        <translation>Von USB vorne</translation>
    </message>
    <message>
        <source>From Back USB</source>
        <translation>Von USB hinten</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Haupt</translation>
    </message>
    <message>
        <source>Module Test</source>
        <translation>Modultest</translation>
    </message>
    <message>
        <source>Printhead</source>
        <translation>Druckkopf</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>Maintenance Station</source>
        <translation>Wartungsstation</translation>
    </message>
    <message>
        <source>Ink Module</source>
        <translation>Tintenmodul</translation>
    </message>
    <message>
        <source>Power Module</source>
        <translation>Netzteilmodul</translation>
    </message>
    <message>
        <source>Adjust Table</source>
        <translation>Tisch einstellen</translation>
    </message>
    <message>
        <source>Maintainance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Printer Settings</source>
        <translation>Druckereinstellungen</translation>
    </message>
    <message>
        <source>Print Count</source>
        <translation>Druckzähler</translation>
    </message>
    <message>
        <source>Dianostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Ink Levels</source>
        <translation>Tintenstände</translation>
    </message>
    <message>
        <source>Printhead Clean</source>
        <translation>Druckkopfreinigung</translation>
    </message>
    <message>
        <source>Nozzle Alignment</source>
        <translation>Düsenausrichtung</translation>
    </message>
    <message>
        <source>Carriage Control</source>
        <translation>Schlittensteuerung</translation>
    </message>
    <message>
        <source>Prime Purge</source>
        <translation>Vorfüllen</translation>
    </message>
    <message>
        <source>Power Purge</source>
        <translation>Kraftspülung</translation>
    </message>
    <message>
        <source>Startup Fill</source>
        <translation>Erstbefüllung</translation>
    </message>
    <message>
        <source>Startup Fill Purgelines</source>
        <translation>Erstbefüllung Spülleitungen</translation>
    </message>
    <message>
        <source>Startup Fill Printlines</source>
        <translation>Erstbefüllung Druckleitungen</translation>
    </message>
    <message>
        <source>Level 1 Clean</source>
        <translation>Reinigung Stufe 1</translation>
    </message>
    <message>
        <source>Level 2 Clean</source>
        <translation>Reinigung Stufe 2</translation>
    </message>
    <message>
        <source>Update Applicaiton</source>
        <translation>Anwendung aktualisieren</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Carriage Motion Board</source>
        <translation>Schlitten-Motorplatine</translation>
    </message>
    <message>
        <source>Table Motion Board</source>
        <translation>Tisch-Motorplatine</translation>
    </message>
    <message>
        <source>Cartridge Controller Board 0</source>
        <translation>Kartuschen-Steuerplatine 0</translation>
    </message>
    <message>
        <source>Cartridge Controller Board 1</source>
        <translation>Kartuschen-Steuerplatine 1</translation>
    </message>
    <message>
        <source>Update Maintenance Station Board</source>
        <translation>Wartungsstationsplatine aktualisieren</translation>
    </message>
    <message>
        <source>Update Power Module Board</source>
        <translation>Netzteilplatine aktualisieren</translation>
    </message>
    <message>
        <source>Update Carriage SPI Chip</source>
        <translation>Schlitten-SPI-Chip aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 0</source>
        <translation>Kopftreiberplatine 0 aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 1</source>
        <translation>Kopftreiberplatine 1 aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 2</source>
        <translation>Kopftreiberplatine 2 aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 3</source>
        <translation>Kopftreiberplatine 3 aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 4</source>
        <translation>Kopftreiberplatine 4 aktualisieren</translation>
    </message>
    <message>
        <source>Update Head Drive Board 5</source>
        <translation>Kopftreiberplatine 5 aktualisieren</translation>
    </message>
    <message>
        <source>Select firmware from SD Menu</source>
        <translation>Firmware von SD wählen</translation>
    </message>
    <message>
        <source>Select firmware from front USB</source>
        <translation>Firmware von USB vorne wählen</translation>
    </message>
    <message>
        <source>Select firmware from back USB</source>
        <translation>Firmware von USB hinten wählen</translation>
    </message>
    <message>
        <source>Cirulation</source>
        <translation>Zirkulation</translation>
    </message>
    <message>
        <source>Update Carriage Board</source>
        <translation>Schlittenplatine aktualisieren</translation>
    </message>
    <message>
        <source>Update Filesystem</source>
        <translation>Dateisystem aktualisieren</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Job Transfer</source>
        <translation>Auftragsübertragung</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>Print Head Temps</source>
        <translation>Druckkopftemperaturen</translation>
    </message>
    <message>
        <source>Heaters</source>
        <translation>Heizungen</translation>
    </message>
    <message>
        <source>Exhaust Fan</source>
        <translation>Abluftventilator</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
    <message>
        <source>Print Centering</source>
        <translation>Druckzentrierung</translation>
    </message>
    <message>
        <source>Home Centering</source>
        <translation>Grundstellungszentrierung</translation>
    </message>
    <message>
        <source>Update System Components</source>
        <translation>Systemkomponenten aktualisieren</translation>
    </message>
    <message>
        <source>Pre-Print Checks</source>
        <translation>Prüfungen vor dem Druck</translation>
    </message>
    <message>
        <source>No Operation</source>
        <translation>Keine Aktion</translation>
    </message>
</context>
<context>
    <name>Translator</name>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Chinese(cn)</source>
        <translation>Chinesisch (cn)</translation>
    </message>
    <message>
        <source>Chinese(tw)</source>
        <translation>Chinesisch (tw)</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Koreanisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Finnisch</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Norwegisch</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Dänisch</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Niederländisch</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Schwedisch</translation>
    </message>
</context>
</TS>
