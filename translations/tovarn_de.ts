<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutMenu</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Lizenzen</translation>
    </message>
    <message>
        <source>Pelum Printer</source>
        <translation>Pelum Drucker</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Serial No.</source>
        <translation>Seriennr.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
</context>
<context>
    <name>AdvancedMenu</name>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>PrintHead</source>
        <translation>Köpfe</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>MStation</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Ink</source>
        <translation>Tinte</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Strom</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Kalibrieren</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Auto Head Clean</source>
        <translation>Kopfreinigung</translation>
    </message>
</context>
<context>
    <name>AutoHeadCleanAdvWidget</name>
    <message>
        <source>CMYK Clean: </source>
        <translation>CMYK-Reinigung: </translation>
    </message>
    <message>
        <source>White Clean: </source>
        <translation>Weiß-Reinigung: </translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>hour(s)</source>
        <translation>Stunde(n)</translation>
    </message>
</context>
<context>
    <name>AutoTableHeightDialog</name>
    <message>
        <source>Auto Table Height</source>
        <translation>Autom. Tischhöhe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>BrowseWidget</name>
    <message>
        <source>Internal Storage</source>
        <translation>Interner Speicher</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Front USB</source>
        <translation>USB vorne</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>Auswerfen</translation>
    </message>
    <message>
        <source>Back USB</source>
        <translation>USB hinten</translation>
    </message>
</context>
<context>
    <name>CalibrationAdvWidget</name>
    <message>
        <source>Carriage Start Position</source>
        <translation>Startposition Schlitten</translation>
    </message>
    <message>
        <source>Home Position</source>
        <translation>Grundstellung</translation>
    </message>
    <message>
        <source>Table Indexing Factor</source>
        <translation>Tisch-Indexfaktor</translation>
    </message>
    <message>
        <source>Bi-Directional Alignment</source>
        <translation>Bidirektionale Ausrichtung</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>CartridgeManager</name>
    <message>
        <source>GOOD</source>
        <translation>GUT</translation>
    </message>
    <message>
        <source>INK LOW</source>
        <translation>WENIG TINTE</translation>
    </message>
    <message>
        <source>INK VERY LOW</source>
        <translation>FAST LEER</translation>
    </message>
    <message>
        <source>INK EMPTY</source>
        <translation>TINTE LEER</translation>
    </message>
    <message>
        <source>NOT FOUND</source>
        <translation>FEHLT</translation>
    </message>
    <message>
        <source>EXPIRED</source>
        <translation>ABGELAUFEN</translation>
    </message>
    <message>
        <source>MISMATCH</source>
        <translation>UNPASSEND</translation>
    </message>
    <message>
        <source>BAD CSUM</source>
        <translation>CSUM-FEHLER</translation>
    </message>
    <message>
        <source>COMM FAIL</source>
        <translation>KOMM.-FEHLER</translation>
    </message>
    <message>
        <source>EEPROM BUSY</source>
        <translation>EEPROM BELEGT</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>UNBEKANNT</translation>
    </message>
    <message>
        <source>OLD VERSION</source>
        <translation>ALTE VERSION</translation>
    </message>
    <message>
        <source>BAD VERSION</source>
        <translation>UNG. VERSION</translation>
    </message>
    <message>
        <source>I2C BUS ERROR</source>
        <translation>I2C-BUSFEHLER</translation>
    </message>
    <message>
        <source>WRITE ERROR</source>
        <translation>SCHREIBFEHLER</translation>
    </message>
    <message>
        <source>SAFEMODE</source>
        <translation>WECHSELMODUS</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>White1</source>
        <translation>Weiß1</translation>
    </message>
    <message>
        <source>White2</source>
        <translation>Weiß2</translation>
    </message>
    <message>
        <source>InkStatus</source>
        <translation>Tintenstatus</translation>
    </message>
</context>
<context>
    <name>CommonMenu</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>CounterWidget</name>
    <message>
        <source>Reset Project Count</source>
        <translation>Projektzähler zurücksetzen</translation>
    </message>
    <message>
        <source>Lifetime Count</source>
        <translation>Gesamtzähler</translation>
    </message>
    <message>
        <source>Project Count</source>
        <translation>Projektzähler</translation>
    </message>
</context>
<context>
    <name>DiagnosticsMenu</name>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Exercise Motion</source>
        <translation>Bewegungstest</translation>
    </message>
    <message>
        <source>Print Heads</source>
        <translation>Druckköpfe</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Druckerinfo</translation>
    </message>
</context>
<context>
    <name>DialogDisplay</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>Firmware successfully updated!</source>
        <translation>Firmware erfolgreich aktualisiert!</translation>
    </message>
    <message>
        <source>Failed to update firmware, result %1</source>
        <translation>Firmware-Update fehlgeschlagen, Ergebnis %1</translation>
    </message>
    <message>
        <source>Please RESTART the printer before printing !!!</source>
        <translation>Bitte den Drucker vor dem Drucken NEU STARTEN!!!</translation>
    </message>
</context>
<context>
    <name>ExerciseWidget</name>
    <message>
        <source>Steps</source>
        <translation>Schritte</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Tisch</translation>
    </message>
    <message>
        <source>Exercise Table</source>
        <translation>Tisch testen</translation>
    </message>
    <message>
        <source>Carriage</source>
        <translation>Schlitten</translation>
    </message>
    <message>
        <source>Exercise Carriage</source>
        <translation>Schlitten testen</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>second</source>
        <translation>Sekunde</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Exercise Both</source>
        <translation>Beide testen</translation>
    </message>
    <message>
        <source>Check Platform Limit State</source>
        <translation>Endschalter Plattform prüfen</translation>
    </message>
</context>
<context>
    <name>FileBrowse</name>
    <message>
        <source>File Browse</source>
        <translation>Dateiauswahl</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Gerät nicht gefunden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FileTree</name>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
</context>
<context>
    <name>FirmwareWidget</name>
    <message>
        <source>The printer&apos;s boards are not known yet.</source>
        <translation>Die Platinen des Druckers sind noch nicht bekannt.</translation>
    </message>
    <message>
        <source>Read Board Info</source>
        <translation>Platineninfo lesen</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
</context>
<context>
    <name>HeadsWidget</name>
    <message>
        <source>Heads</source>
        <translation>Köpfe</translation>
    </message>
    <message>
        <source>Calibrate Heads</source>
        <translation>Köpfe kalibrieren</translation>
    </message>
    <message>
        <source>Read Head Voltages</source>
        <translation>Kopfspannungen lesen</translation>
    </message>
    <message>
        <source>Read Head Temps</source>
        <translation>Kopftemperaturen lesen</translation>
    </message>
    <message>
        <source>Read Head Info</source>
        <translation>Kopfinfo lesen</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Strom</translation>
    </message>
    <message>
        <source>Read Power Voltages</source>
        <translation>Spannungen lesen</translation>
    </message>
    <message>
        <source>Laser</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>Read Laser</source>
        <translation>Laser lesen</translation>
    </message>
    <message>
        <source>Laser Off</source>
        <translation>Laser aus</translation>
    </message>
    <message>
        <source>Laser On</source>
        <translation>Laser ein</translation>
    </message>
</context>
<context>
    <name>ImageArea</name>
    <message>
        <source>No preview available</source>
        <translation>Keine Vorschau verfügbar</translation>
    </message>
</context>
<context>
    <name>InfoWidget</name>
    <message>
        <source>Check System Logs</source>
        <translation>Systemprotokolle ansehen</translation>
    </message>
    <message>
        <source>Check Printer Logs</source>
        <translation>Druckerprotokolle ansehen</translation>
    </message>
    <message>
        <source>Copy Printer Logs to USB</source>
        <translation>Druckerprotokolle auf USB</translation>
    </message>
    <message>
        <source>Printer State</source>
        <translation>Druckerstatus</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Druckerinfo</translation>
    </message>
</context>
<context>
    <name>InitThread</name>
    <message>
        <source>The carriage FPGA file %1 failed to load.</source>
        <translation>Die FPGA-Datei des Schlittens konnte nicht geladen werden: %1</translation>
    </message>
</context>
<context>
    <name>InkAdvWidget</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Counter-clockwise</source>
        <translation>Gegen Uhrzeigersinn</translation>
    </message>
    <message>
        <source>Clockwise</source>
        <translation>Im Uhrzeigersinn</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Pressure 1</source>
        <translation>Druck 1</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Pressure 2</source>
        <translation>Druck 2</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Low Rate</source>
        <translation>Niedrige Rate</translation>
    </message>
    <message>
        <source>Med Rate</source>
        <translation>Mittlere Rate</translation>
    </message>
    <message>
        <source>High Rate</source>
        <translation>Hohe Rate</translation>
    </message>
    <message>
        <source>Load Default Config</source>
        <translation>Standardkonfig. laden</translation>
    </message>
    <message>
        <source>Get Cntrl State</source>
        <translation>Steuerstatus lesen</translation>
    </message>
    <message>
        <source>Set Config Now</source>
        <translation>Konfig. jetzt setzen</translation>
    </message>
    <message>
        <source>Aux Output %1 Off</source>
        <translation>Hilfsausgang %1 aus</translation>
    </message>
    <message>
        <source>Aux Output %1 On</source>
        <translation>Hilfsausgang %1 ein</translation>
    </message>
</context>
<context>
    <name>InkStatusWidget</name>
    <message>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>White1</source>
        <translation>Weiß1</translation>
    </message>
    <message>
        <source>White2</source>
        <translation>Weiß2</translation>
    </message>
</context>
<context>
    <name>InkWidget</name>
    <message>
        <source>Nozzles</source>
        <translation>Düsen</translation>
    </message>
    <message>
        <source>Print Check</source>
        <translation>Testdruck</translation>
    </message>
    <message>
        <source>Wipe Nozzles</source>
        <translation>Düsen wischen</translation>
    </message>
    <message>
        <source>Fill Ink Lines</source>
        <translation>Tintenleitungen füllen</translation>
    </message>
    <message>
        <source>Long</source>
        <translation>Lang</translation>
    </message>
    <message>
        <source>Short</source>
        <translation>Kurz</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Circulate Ink</source>
        <translation>Tinte umwälzen</translation>
    </message>
    <message>
        <source>White 1</source>
        <translation>Weiß 1</translation>
    </message>
    <message>
        <source>White 2</source>
        <translation>Weiß 2</translation>
    </message>
</context>
<context>
    <name>IpKeyPad</name>
    <message>
        <source>ENTER</source>
        <translation>EINGABE</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>LÖSCHEN</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
</context>
<context>
    <name>JobAreaWidget</name>
    <message>
        <source>Waiting job</source>
        <translation>Wartender Auftrag</translation>
    </message>
    <message>
        <source>Preparing job</source>
        <translation>Auftrag wird vorbereitet</translation>
    </message>
    <message>
        <source>Printing job</source>
        <translation>Auftrag wird gedruckt</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Warten vor Farbschicht</translation>
    </message>
    <message>
        <source>Paused job</source>
        <translation>Angehaltener Auftrag</translation>
    </message>
    <message>
        <source>Canceling job</source>
        <translation>Auftrag wird abgebrochen</translation>
    </message>
    <message>
        <source>Browse Job or Send to Printer</source>
        <translation>Auftrag wählen oder an Drucker senden</translation>
    </message>
    <message>
        <source>Swipe</source>
        <translation>Wischen</translation>
    </message>
    <message>
        <source>New Job Available</source>
        <translation>Neuer Auftrag verfügbar</translation>
    </message>
</context>
<context>
    <name>JobFileCheckDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>JobFileRead</name>
    <message>
        <source>Reading %1...</source>
        <translation>%1 wird gelesen...</translation>
    </message>
    <message>
        <source>Completed all layers.</source>
        <translation>Alle Schichten gelesen.</translation>
    </message>
    <message>
        <source>ERROR: %1</source>
        <translation>FEHLER: %1</translation>
    </message>
    <message>
        <source>Job Read Done.</source>
        <translation>Auftrag fertig gelesen.</translation>
    </message>
    <message>
        <source>Read Layer %1</source>
        <translation>Schicht %1 lesen</translation>
    </message>
    <message>
        <source>Layer %1 Read Swath %2</source>
        <translation>Schicht %1 Bahn %2 gelesen</translation>
    </message>
</context>
<context>
    <name>JobFiles</name>
    <message>
        <source>The job storage is full: %1 was not saved. Delete jobs to make room.</source>
        <translation>Der Auftragsspeicher ist voll: %1 wurde nicht gespeichert. Bitte Aufträge löschen, um Platz zu schaffen.</translation>
    </message>
</context>
<context>
    <name>Jobs</name>
    <message>
        <source>Job removed</source>
        <translation>Auftrag entfernt</translation>
    </message>
    <message>
        <source>Job Transfer</source>
        <translation>Auftragsübertragung</translation>
    </message>
    <message>
        <source>Job transmission failure. (%1 seconds)</source>
        <translation>Auftragsübertragung fehlgeschlagen. (%1 Sekunden)</translation>
    </message>
    <message>
        <source>Job not removed due to new or displayed</source>
        <translation>Auftrag nicht entfernt, da neu oder angezeigt</translation>
    </message>
    <message>
        <source>Job error</source>
        <translation>Auftragsfehler</translation>
    </message>
    <message>
        <source>Read file exception</source>
        <translation>Fehler beim Lesen der Datei</translation>
    </message>
    <message>
        <source>File will be removed.</source>
        <translation>Die Datei wird entfernt.</translation>
    </message>
    <message>
        <source>Job deleted</source>
        <translation>Auftrag gelöscht</translation>
    </message>
    <message>
        <source>Fail to delete job</source>
        <translation>Auftrag nicht gelöscht</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Schnell</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Fein</translation>
    </message>
    <message>
        <source>Super Fine</source>
        <translation>Superfein</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>Narrow</source>
        <translation>Schmal</translation>
    </message>
    <message>
        <source>Wide</source>
        <translation>Breit</translation>
    </message>
    <message>
        <source>Dark Color Garment</source>
        <translation>Dunkles Textil</translation>
    </message>
    <message>
        <source>Light Color Garment</source>
        <translation>Helles Textil</translation>
    </message>
</context>
<context>
    <name>JobsHandlingWidget</name>
    <message>
        <source>Auto Advance</source>
        <translation>Autom. weiter</translation>
    </message>
    <message>
        <source>Wait for Entire Job</source>
        <translation>Auf ganzen Auftrag warten</translation>
    </message>
    <message>
        <source>Storage Limit</source>
        <translation>Speicherlimit</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
</context>
<context>
    <name>LargeCountTimerBox</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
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
    <name>MaintMenu</name>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>Fill Ink</source>
        <translation>Tinte füllen</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
</context>
<context>
    <name>MaintStationAdvWidget</name>
    <message>
        <source>CMYK Pump On</source>
        <translation>CMYK-Pumpe ein</translation>
    </message>
    <message>
        <source>CMYK Pump Off</source>
        <translation>CMYK-Pumpe aus</translation>
    </message>
    <message>
        <source>White Pump On</source>
        <translation>Weiß-Pumpe ein</translation>
    </message>
    <message>
        <source>White Pump Off</source>
        <translation>Weiß-Pumpe aus</translation>
    </message>
    <message>
        <source>CMYK Valve On</source>
        <translation>CMYK-Ventil ein</translation>
    </message>
    <message>
        <source>CMYK Valve Off</source>
        <translation>CMYK-Ventil aus</translation>
    </message>
    <message>
        <source>White Valve On</source>
        <translation>Weiß-Ventil ein</translation>
    </message>
    <message>
        <source>White Valve Off</source>
        <translation>Weiß-Ventil aus</translation>
    </message>
    <message>
        <source>Wiper Engage</source>
        <translation>Wischer ansetzen</translation>
    </message>
    <message>
        <source>Wiper Home</source>
        <translation>Wischer Grundst.</translation>
    </message>
    <message>
        <source>Platform Engage</source>
        <translation>Plattform ansetzen</translation>
    </message>
    <message>
        <source>Platform Home</source>
        <translation>Plattform Grundst.</translation>
    </message>
    <message>
        <source>Check Waste Tank</source>
        <translation>Abfalltank prüfen</translation>
    </message>
    <message>
        <source>Check Limit State</source>
        <translation>Endschalter prüfen</translation>
    </message>
</context>
<context>
    <name>MenuAreaWidget</name>
    <message>
        <source>BROWSE</source>
        <translation>DURCHSUCHEN</translation>
    </message>
    <message>
        <source>PRINT OPTIONS</source>
        <translation>DRUCKOPTIONEN</translation>
    </message>
</context>
<context>
    <name>MenuDisplay</name>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>About Printer</source>
        <translation>Über den Drucker</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>Ausschalten</translation>
    </message>
</context>
<context>
    <name>MiscAdvWidget</name>
    <message>
        <source>Read System Clock</source>
        <translation>Systemuhr lesen</translation>
    </message>
</context>
<context>
    <name>MotionAdvWidget</name>
    <message>
        <source>Home Carriage</source>
        <translation>Schlitten in Grundst.</translation>
    </message>
    <message>
        <source>Home Table</source>
        <translation>Tisch in Grundst.</translation>
    </message>
    <message>
        <source>to location</source>
        <translation>an Position</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>Move Carriage</source>
        <translation>Schlitten fahren</translation>
    </message>
    <message>
        <source>Move Table</source>
        <translation>Tisch fahren</translation>
    </message>
    <message>
        <source>Table Up</source>
        <translation>Tisch hoch</translation>
    </message>
    <message>
        <source>Table Down</source>
        <translation>Tisch runter</translation>
    </message>
    <message>
        <source>Stop Table Up/Down</source>
        <translation>Tisch anhalten</translation>
    </message>
</context>
<context>
    <name>MotionWidget</name>
    <message>
        <source>Table</source>
        <translation>Tisch</translation>
    </message>
    <message>
        <source>Auto Adjust Height</source>
        <translation>Höhe autom. einstellen</translation>
    </message>
    <message>
        <source>Manual Table Up</source>
        <translation>Tisch manuell hoch</translation>
    </message>
    <message>
        <source>Manual Table Down</source>
        <translation>Tisch manuell runter</translation>
    </message>
    <message>
        <source>Carriage</source>
        <translation>Schlitten</translation>
    </message>
    <message>
        <source>Release Carriage</source>
        <translation>Schlitten freigeben</translation>
    </message>
    <message>
        <source>Secure Carriage</source>
        <translation>Schlitten sichern</translation>
    </message>
</context>
<context>
    <name>Network</name>
    <message>
        <source>Gateway %1 not within subnet %2/%3</source>
        <translation>Gateway %1 liegt nicht im Subnetz %2/%3</translation>
    </message>
    <message>
        <source>Set Ethernet Mode</source>
        <translation>Ethernet-Modus setzen</translation>
    </message>
</context>
<context>
    <name>NetworkWidget</name>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Dynamic</source>
        <translation>Dynamisch</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statisch</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>Modus:</translation>
    </message>
    <message>
        <source>Current IP:</source>
        <translation>Aktuelle IP:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Mask:</source>
        <translation>Maske:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>Sarvente</source>
        <translation>Sarvente</translation>
    </message>
    <message>
        <source>Registered</source>
        <translation>Registriert</translation>
    </message>
    <message>
        <source>Unregistered</source>
        <translation>Nicht registriert</translation>
    </message>
    <message>
        <source>Get Info</source>
        <translation>Info abrufen</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Serial:</source>
        <translation>Serien-Nr.:</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Address %1 with mask %2 cannot be used.</source>
        <translation>Adresse %1 mit Maske %2 ist nicht verwendbar.</translation>
    </message>
</context>
<context>
    <name>NozzleCheckDialog</name>
    <message>
        <source>Nozzle Check</source>
        <translation>Düsentest</translation>
    </message>
    <message>
        <source>Please place sheet of letter size paper on front right corner of table.</source>
        <translation>Bitte ein Blatt Papier (Letter) vorne rechts auf den Tisch legen.</translation>
    </message>
    <message>
        <source>Print
Check</source>
        <translation>Test-
druck</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Reinigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>NumKeyPad</name>
    <message>
        <source>ENTER</source>
        <translation>EINGABE</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>BEENDEN</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>LÖSCHEN</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>Allowed: %1 to %2</source>
        <translation>Zulässig: %1 bis %2</translation>
    </message>
</context>
<context>
    <name>OptionsWidget</name>
    <message>
        <source>Copies to Print</source>
        <translation>Anzahl Kopien</translation>
    </message>
    <message>
        <source>Top Offset</source>
        <translation>Versatz oben</translation>
    </message>
    <message>
        <source>Left Offset</source>
        <translation>Versatz links</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Abmessungen</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Dot Range</source>
        <translation>Punktbereich</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Warten vor Farbschicht</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Job Delete</source>
        <translation>Auftrag löschen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this job?</source>
        <translation>Diesen Auftrag wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>PlatformVerifyDialog</name>
    <message>
        <source>MS Limit States</source>
        <translation>Endschalter Station</translation>
    </message>
    <message>
        <source>Platform Down</source>
        <translation>Plattform runter</translation>
    </message>
    <message>
        <source>Platform Up</source>
        <translation>Plattform hoch</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>PowerAdvWidget</name>
    <message>
        <source>Fan On</source>
        <translation>Lüfter ein</translation>
    </message>
    <message>
        <source>Fan Off</source>
        <translation>Lüfter aus</translation>
    </message>
    <message>
        <source>Lid Engage</source>
        <translation>Deckel verriegeln</translation>
    </message>
    <message>
        <source>Lid Disengage</source>
        <translation>Deckel entriegeln</translation>
    </message>
    <message>
        <source>Lid State</source>
        <translation>Deckelstatus</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>Ausschalten</translation>
    </message>
    <message>
        <source>Get Power Voltages</source>
        <translation>Netzspannungen lesen</translation>
    </message>
    <message>
        <source>Switch the power of the printer off now?</source>
        <translation>Den Drucker jetzt ausschalten?</translation>
    </message>
</context>
<context>
    <name>PrePrintChecksWidget</name>
    <message>
        <source>Obstruction Detect</source>
        <translation>Hinderniserkennung</translation>
    </message>
    <message>
        <source>Power Voltages</source>
        <translation>Netzspannungen</translation>
    </message>
    <message>
        <source>Color Head Voltages</source>
        <translation>Spannungen Farbköpfe</translation>
    </message>
    <message>
        <source>White Head Voltages</source>
        <translation>Spannungen Weißköpfe</translation>
    </message>
</context>
<context>
    <name>PrintControlThread</name>
    <message>
        <source>The carriage stopped completing the swaths of &quot;%1&quot;.</source>
        <translation>Der Schlitten druckt die Bahnen von „%1“ nicht mehr fertig.</translation>
    </message>
</context>
<context>
    <name>PrintHeadAdvWidget</name>
    <message>
        <source>Start AMP</source>
        <translation>Verstärker starten</translation>
    </message>
    <message>
        <source>Stop AMP</source>
        <translation>Verstärker stoppen</translation>
    </message>
    <message>
        <source>Time Fire</source>
        <translation>Zeitgesteuert feuern</translation>
    </message>
    <message>
        <source>Gen Waveforms</source>
        <translation>Wellenformen erzeugen</translation>
    </message>
    <message>
        <source>Read Encoder</source>
        <translation>Encoder lesen</translation>
    </message>
</context>
<context>
    <name>PrinterSettingsWidget</name>
    <message>
        <source>Wipe After Num Prints</source>
        <translation>Wischen nach Drucken</translation>
    </message>
    <message>
        <source>Cap Head Delay</source>
        <translation>Kopfabdeckung nach</translation>
    </message>
    <message>
        <source>Exhaust Fan</source>
        <translation>Abluftlüfter</translation>
    </message>
    <message>
        <source>Turn Off After</source>
        <translation>Ausschalten nach</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Always On</source>
        <translation>Immer an</translation>
    </message>
    <message>
        <source>On During Print</source>
        <translation>An beim Drucken</translation>
    </message>
</context>
<context>
    <name>SelectMediaDialog</name>
    <message>
        <source>Select Media</source>
        <translation>Medium wählen</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Jobs Handling</source>
        <translation>Aufträge</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Pre-Print Checks</source>
        <translation>Vorabprüfungen</translation>
    </message>
</context>
<context>
    <name>SystemWidget</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>TimeZone</source>
        <translation>Zeitzone</translation>
    </message>
    <message>
        <source>Printer Name</source>
        <translation>Druckername</translation>
    </message>
    <message>
        <source>Printer ID</source>
        <translation>Drucker-ID</translation>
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
<context>
    <name>UpdateFirmwareThread</name>
    <message>
        <source>Copying firmware ...</source>
        <translation>Firmware wird kopiert ...</translation>
    </message>
    <message>
        <source>*** YOU MUST TURN OFF AND ON</source>
        <translation>*** SIE MÜSSEN DEN HAUPTSCHALTER</translation>
    </message>
    <message>
        <source>*** BACK SWITCH AFTER SHUTDOWN.</source>
        <translation>*** NACH DEM HERUNTERFAHREN AUS- UND EINSCHALTEN.</translation>
    </message>
    <message>
        <source>Press Close to Shutdown...</source>
        <translation>Zum Herunterfahren Schließen drücken...</translation>
    </message>
    <message>
        <source>Waiting for CAN bus ...</source>
        <translation>Warten auf CAN-Bus ...</translation>
    </message>
</context>
<context>
    <name>Work</name>
    <message>
        <source>Pelum Printer</source>
        <translation>Pelum Drucker</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>No Carriage Board Detected</source>
        <translation>Keine Schlittenplatine erkannt</translation>
    </message>
    <message>
        <source>Carriage Controller Board was not detected.  Dropping into non-hardware mode.</source>
        <translation>Die Schlitten-Steuerplatine wurde nicht erkannt.  Wechsel in den Modus ohne Hardware.</translation>
    </message>
    <message>
        <source>No CAN Device Detected</source>
        <translation>Kein CAN-Gerät erkannt</translation>
    </message>
    <message>
        <source>CAN Device was not detected.  Dropping into non-hardware mode.</source>
        <translation>Das CAN-Gerät wurde nicht erkannt.  Wechsel in den Modus ohne Hardware.</translation>
    </message>
    <message>
        <source>Shutdown Confirmation</source>
        <translation>Ausschalten bestätigen</translation>
    </message>
    <message>
        <source>The printer will begin to shut down in %1 seconds</source>
        <translation>Der Drucker schaltet sich in %1 Sekunden aus</translation>
    </message>
    <message>
        <source>Powering Down</source>
        <translation>Wird ausgeschaltet</translation>
    </message>
    <message>
        <source>Please wait until system is off</source>
        <translation>Bitte warten, bis das System aus ist</translation>
    </message>
    <message>
        <source>Prepare for updating printer</source>
        <translation>Druckeraktualisierung wird vorbereitet</translation>
    </message>
    <message>
        <source>The printer is going to update, please wait for the application to quit.</source>
        <translation>Der Drucker wird aktualisiert. Bitte warten, bis die Anwendung beendet ist.</translation>
    </message>
    <message>
        <source>Restart Printer</source>
        <translation>Drucker neu starten</translation>
    </message>
    <message>
        <source>The system memory is low. The printer will restart in %1 seconds!</source>
        <translation>Der Systemspeicher ist knapp. Der Drucker startet in %1 Sekunden neu!</translation>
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
        <source>Ink Slot Controller Board</source>
        <translation>Tintenschacht-Platine</translation>
    </message>
    <message>
        <source>Maintenance Station Board</source>
        <translation>Wartungsstation-Platine</translation>
    </message>
    <message>
        <source>Power Controller Board</source>
        <translation>Stromversorgungsplatine</translation>
    </message>
    <message>
        <source>Carriage SPI Chip</source>
        <translation>SPI-Chip Schlitten</translation>
    </message>
    <message>
        <source>Print Head Drive Board</source>
        <translation>Druckkopf-Treiberplatine</translation>
    </message>
    <message>
        <source>Head Temp</source>
        <translation>Kopftemperatur</translation>
    </message>
    <message>
        <source>Platform Diagnose</source>
        <translation>Plattformdiagnose</translation>
    </message>
    <message>
        <source>Physically slide Print Carriage to the right of the printer then press Okay.</source>
        <translation>Den Druckschlitten von Hand nach rechts schieben und dann OK drücken.</translation>
    </message>
    <message>
        <source>Did the Maintenance Station Platform move up and/or down?</source>
        <translation>Hat sich die Plattform der Wartungsstation auf und/oder ab bewegt?</translation>
    </message>
    <message>
        <source>Platform Error</source>
        <translation>Plattformfehler</translation>
    </message>
    <message>
        <source>Your Maintenance Station Sensor is not working. Please contact tech support at earliest convenience.</source>
        <translation>Der Sensor der Wartungsstation funktioniert nicht. Bitte baldmöglichst den technischen Support kontaktieren.</translation>
    </message>
    <message>
        <source>Your Maintenance Station platform is not working. Please contact tech support at earliest convenience.</source>
        <translation>Die Plattform der Wartungsstation funktioniert nicht. Bitte baldmöglichst den technischen Support kontaktieren.</translation>
    </message>
    <message>
        <source>Information Message</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Warten vor Farbschicht</translation>
    </message>
    <message>
        <source>Press Print to print color layer.</source>
        <translation>Drucken drücken, um die Farbschicht zu drucken.</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Click OK to start now or Cancel to cancel print.</source>
        <translation>OK startet jetzt, Abbrechen bricht den Druck ab.</translation>
    </message>
    <message>
        <source>Print Job Cancelled</source>
        <translation>Druckauftrag abgebrochen</translation>
    </message>
    <message>
        <source>Obstruction Detected!</source>
        <translation>Hindernis erkannt!</translation>
    </message>
    <message>
        <source>Please clear obstruction and then press Print.</source>
        <translation>Bitte das Hindernis entfernen und dann Drucken drücken.</translation>
    </message>
    <message>
        <source>Set System Clock</source>
        <translation>Systemuhr stellen</translation>
    </message>
    <message>
        <source>Set Lifetime Print Count</source>
        <translation>Gesamtdruckzähler setzen</translation>
    </message>
    <message>
        <source>Set Product Code</source>
        <translation>Produktcode setzen</translation>
    </message>
    <message>
        <source>Set Serial Number</source>
        <translation>Seriennummer setzen</translation>
    </message>
    <message>
        <source>Nozzle Check</source>
        <translation>Düsentest</translation>
    </message>
    <message>
        <source>Printing in progress.</source>
        <translation>Druck läuft.</translation>
    </message>
    <message>
        <source>Encoder Failure</source>
        <translation>Encoderfehler</translation>
    </message>
    <message>
        <source>Check encoder strip is in place.</source>
        <translation>Prüfen, ob das Encoderband richtig sitzt.</translation>
    </message>
    <message>
        <source>Rehoming Carriage</source>
        <translation>Schlitten in Grundstellung</translation>
    </message>
    <message>
        <source>The printer is doing homing routine.</source>
        <translation>Der Drucker fährt in die Grundstellung.</translation>
    </message>
    <message>
        <source>Please wait for it to complete.</source>
        <translation>Bitte warten, bis sie abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Updating in %1 seconds</source>
        <translation>Aktualisierung in %1 Sekunden</translation>
    </message>
    <message>
        <source>Eject USB</source>
        <translation>USB auswerfen</translation>
    </message>
    <message>
        <source>It is safe to remove the media now.</source>
        <translation>Das Medium kann jetzt entfernt werden.</translation>
    </message>
    <message>
        <source>Media not found</source>
        <translation>Medium nicht gefunden</translation>
    </message>
    <message>
        <source>USB devices not found</source>
        <translation>Keine USB-Geräte gefunden</translation>
    </message>
    <message>
        <source>Secure Carriage</source>
        <translation>Schlitten sichern</translation>
    </message>
    <message>
        <source>Laser Sensor Reading</source>
        <translation>Lasersensor-Wert</translation>
    </message>
    <message>
        <source>Head Drive Voltages</source>
        <translation>Kopftreiberspannungen</translation>
    </message>
    <message>
        <source>Head Drive Temps</source>
        <translation>Kopftreibertemperaturen</translation>
    </message>
    <message>
        <source>Lid State</source>
        <translation>Deckelstatus</translation>
    </message>
    <message>
        <source>Carriage position</source>
        <translation>Schlittenposition</translation>
    </message>
    <message>
        <source>MS Waste tank state</source>
        <translation>Abfalltank Wartungsstation</translation>
    </message>
    <message>
        <source>Ink Slot Controllers State</source>
        <translation>Status Tintenschacht-Steuerungen</translation>
    </message>
    <message>
        <source>Print head information</source>
        <translation>Druckkopfinformation</translation>
    </message>
    <message>
        <source>Voltages from Power Controller</source>
        <translation>Spannungen der Stromversorgung</translation>
    </message>
    <message>
        <source>Cover Open</source>
        <translation>Deckel offen</translation>
    </message>
    <message>
        <source>Please close cover</source>
        <translation>Bitte den Deckel schließen</translation>
    </message>
    <message>
        <source>Cartridge Safe Mode</source>
        <translation>Patronen-Wechselmodus</translation>
    </message>
    <message>
        <source>It is safe to remove and replace cartridges.  Hit OK after cartridges are in place.</source>
        <translation>Die Patronen können jetzt entnommen und ersetzt werden.  OK drücken, wenn die Patronen eingesetzt sind.</translation>
    </message>
    <message>
        <source>Cleaning WW</source>
        <translation>Reinigung WW</translation>
    </message>
    <message>
        <source>Cleaning CMYK</source>
        <translation>Reinigung CMYK</translation>
    </message>
    <message>
        <source>Cleaning CMYKWW</source>
        <translation>Reinigung CMYKWW</translation>
    </message>
    <message>
        <source>Fill Ink Lines</source>
        <translation>Tintenleitungen füllen</translation>
    </message>
    <message>
        <source>Perfom</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>The printer is doing cleaning procedure.</source>
        <translation>Der Drucker führt die Reinigung durch.</translation>
    </message>
    <message>
        <source>Cleaning Failed. (%1 seconds)</source>
        <translation>Reinigung fehlgeschlagen. (%1 Sekunden)</translation>
    </message>
    <message>
        <source>Cleaning Failed.</source>
        <translation>Reinigung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Fill Print Lines in progress.</source>
        <translation>Druckleitungen werden gefüllt.</translation>
    </message>
    <message>
        <source>Failed.</source>
        <translation>Fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Quit in progress.</source>
        <translation>Wird beendet.</translation>
    </message>
    <message>
        <source>Auto Circulation</source>
        <translation>Autom. Umwälzung</translation>
    </message>
    <message>
        <source>Waste Tank is FULL.Please empty it.</source>
        <translation>Der Abfalltank ist VOLL. Bitte leeren.</translation>
    </message>
    <message>
        <source>The printer is doing auto circulation.</source>
        <translation>Der Drucker wälzt die Tinte automatisch um.</translation>
    </message>
    <message>
        <source>Calibratiing head voltages</source>
        <translation>Kopfspannungen werden kalibriert</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
    <message>
        <source>The printer is calibrating head drive voltages.</source>
        <translation>Der Drucker kalibriert die Kopftreiberspannungen.</translation>
    </message>
    <message>
        <source>Cycling amp power...</source>
        <translation>Verstärker wird aus- und eingeschaltet...</translation>
    </message>
    <message>
        <source>Cycle Amp</source>
        <translation>Verstärker neu starten</translation>
    </message>
    <message>
        <source>The printer is power cycling the Amp.</source>
        <translation>Der Drucker schaltet den Verstärker aus und wieder ein.</translation>
    </message>
    <message>
        <source>Start Print</source>
        <translation>Druck starten</translation>
    </message>
    <message>
        <source>Print Job Delayed</source>
        <translation>Druckauftrag verzögert</translation>
    </message>
    <message>
        <source>Waiting for entire job to be transferred.</source>
        <translation>Warten, bis der ganze Auftrag übertragen ist.</translation>
    </message>
    <message>
        <source>Print Canceled</source>
        <translation>Druck abgebrochen</translation>
    </message>
    <message>
        <source>Nozzle check error</source>
        <translation>Fehler beim Düsentest</translation>
    </message>
    <message>
        <source>Nozzle check file does not exist</source>
        <translation>Die Düsentest-Datei fehlt</translation>
    </message>
    <message>
        <source>Voltage Error</source>
        <translation>Spannungsfehler</translation>
    </message>
    <message>
        <source>Not all ink cartridges in ready state!</source>
        <translation>Nicht alle Tintenpatronen sind bereit!</translation>
    </message>
    <message>
        <source>Please Check Ink Cartridge(s)</source>
        <translation>Bitte Tintenpatrone(n) prüfen</translation>
    </message>
    <message>
        <source>One or more ink carts are not in a ready state. Please address issue(s) and then press Retry or choose another option.</source>
        <translation>Eine oder mehrere Tintenpatronen sind nicht bereit. Bitte beheben und dann Wiederholen drücken oder eine andere Option wählen.</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Waste Tank Full</source>
        <translation>Abfalltank voll</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>The waste tank is full. Please Empty.</source>
        <translation>Der Abfalltank ist voll. Bitte leeren.</translation>
    </message>
    <message>
        <source>Do you want to continue anyway (%1 seconds)?</source>
        <translation>Trotzdem fortfahren (%1 Sekunden)?</translation>
    </message>
    <message>
        <source>Head voltages out of tolerance</source>
        <translation>Kopfspannungen außerhalb der Toleranz</translation>
    </message>
    <message>
        <source>Power voltages out of tolerance</source>
        <translation>Netzspannungen außerhalb der Toleranz</translation>
    </message>
    <message>
        <source>Print Done</source>
        <translation>Druck fertig</translation>
    </message>
    <message>
        <source>**************************
</source>
        <translation>**************************
</translation>
    </message>
    <message>
        <source>
**************************</source>
        <translation>
**************************</translation>
    </message>
    <message>
        <source>Maintenance Station did not lower.</source>
        <translation>Die Wartungsstation ist nicht abgesenkt.</translation>
    </message>
    <message>
        <source>Maintenance Station did not engage.</source>
        <translation>Die Wartungsstation hat nicht angesetzt.</translation>
    </message>
    <message>
        <source>Carriage is not home.</source>
        <translation>Der Schlitten ist nicht in Grundstellung.</translation>
    </message>
    <message>
        <source>Diagnose</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>communication failure.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
    <message>
        <source>Major obstruction detected or Obstruction Laser is misaligned. Please clear obstruction or realign laser before retrying.</source>
        <translation>Großes Hindernis erkannt oder Hinderniserkennungslaser verstellt. Bitte vor dem Wiederholen das Hindernis entfernen oder den Laser neu ausrichten.</translation>
    </message>
    <message>
        <source>stopped by user.</source>
        <translation>vom Benutzer gestoppt.</translation>
    </message>
    <message>
        <source>Motion in progress</source>
        <translation>Bewegung läuft</translation>
    </message>
    <message>
        <source>The printer is exercising motion, press Cancel to stop it.</source>
        <translation>Der Drucker testet die Bewegung; Abbrechen hält sie an.</translation>
    </message>
    <message>
        <source>Table Height Adjustment</source>
        <translation>Tischhöhe einstellen</translation>
    </message>
    <message>
        <source>The printer is doing automatic table height adjustment.</source>
        <translation>Der Drucker stellt die Tischhöhe automatisch ein.</translation>
    </message>
    <message>
        <source>Wipe heads</source>
        <translation>Köpfe wischen</translation>
    </message>
    <message>
        <source>The printer is wiping print heads.</source>
        <translation>Der Drucker wischt die Druckköpfe.</translation>
    </message>
    <message>
        <source>Printhead Drive Board</source>
        <translation>Druckkopf-Treiberplatine</translation>
    </message>
    <message>
        <source>System Clock</source>
        <translation>Systemuhr</translation>
    </message>
    <message>
        <source>Firmware Timestamp</source>
        <translation>Firmware-Zeitstempel</translation>
    </message>
    <message>
        <source>Printer State</source>
        <translation>Druckerstatus</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Druckerinfo</translation>
    </message>
    <message>
        <source>Print Count</source>
        <translation>Druckzähler</translation>
    </message>
    <message>
        <source>Last Print Time</source>
        <translation>Letzter Druck</translation>
    </message>
    <message>
        <source>Lifetime Print Count</source>
        <translation>Drucke gesamt</translation>
    </message>
    <message>
        <source>Last Powerup</source>
        <translation>Letztes Einschalten</translation>
    </message>
    <message>
        <source>Ink Status</source>
        <translation>Tintenstatus</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Füllstand</translation>
    </message>
    <message>
        <source>Expires</source>
        <translation>Ablauf</translation>
    </message>
    <message>
        <source>Sarvente Info</source>
        <translation>Sarvente-Info</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Printer logs not found</source>
        <translation>Druckerprotokolle nicht gefunden</translation>
    </message>
    <message>
        <source>Failed to copy</source>
        <translation>Kopieren fehlgeschlagen</translation>
    </message>
    <message>
        <source>Unable to copy printerlog</source>
        <translation>Druckerprotokoll nicht kopierbar</translation>
    </message>
    <message>
        <source>Copy logs complete</source>
        <translation>Protokolle kopiert</translation>
    </message>
    <message>
        <source>You can remove the USB media now.</source>
        <translation>Das USB-Medium kann jetzt entfernt werden.</translation>
    </message>
    <message>
        <source>Save Job</source>
        <translation>Auftrag speichern</translation>
    </message>
    <message>
        <source>Copy file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>to internal storage?</source>
        <translation>in den internen Speicher kopieren?</translation>
    </message>
    <message>
        <source>to USB?</source>
        <translation>auf USB kopieren?</translation>
    </message>
    <message>
        <source>Unable to save job</source>
        <translation>Auftrag nicht speicherbar</translation>
    </message>
    <message>
        <source>Save job complete</source>
        <translation>Auftrag gespeichert</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Are you sure to delete all files from internal storage?</source>
        <translation>Wirklich alle Dateien im internen Speicher löschen?</translation>
    </message>
    <message>
        <source>Update board firmware</source>
        <translation>Platinen-Firmware aktualisieren</translation>
    </message>
    <message>
        <source>There is no firmware file (*.hex) on the USB media.</source>
        <translation>Auf dem USB-Medium ist keine Firmware-Datei (*.hex).</translation>
    </message>
    <message>
        <source>Copy %1 to the firmware folder?</source>
        <translation>%1 in den Firmware-Ordner kopieren?</translation>
    </message>
    <message>
        <source>%1 is not a valid firmware file.</source>
        <translation>%1 ist keine gültige Firmware-Datei.</translation>
    </message>
    <message>
        <source>Write firmware version %1.%2 from %3 to %4?</source>
        <translation>Firmware-Version %1.%2 aus %3 auf %4 schreiben?</translation>
    </message>
    <message>
        <source>Firmware Info</source>
        <translation>Firmware-Info</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Platine</translation>
    </message>
    <message>
        <source>BL Version</source>
        <translation>BL-Version</translation>
    </message>
    <message>
        <source>BL Type</source>
        <translation>BL-Typ</translation>
    </message>
    <message>
        <source>Flash Range</source>
        <translation>Flash-Bereich</translation>
    </message>
    <message>
        <source>Flash Page Size</source>
        <translation>Flash-Seitengröße</translation>
    </message>
    <message>
        <source>*** YOU MUST TURN OFF AND ON</source>
        <translation>*** SIE MÜSSEN DEN HAUPTSCHALTER</translation>
    </message>
    <message>
        <source>*** BACK SWITCH AFTER SHUTDOWN.</source>
        <translation>*** NACH DEM HERUNTERFAHREN AUS- UND EINSCHALTEN.</translation>
    </message>
    <message>
        <source>Press Close to Shutdown...</source>
        <translation>Zum Herunterfahren Schließen drücken...</translation>
    </message>
    <message>
        <source>Standby Timer</source>
        <translation>Standby-Timer</translation>
    </message>
    <message>
        <source>Exhaust Fan Delay Expired</source>
        <translation>Abluftlüfter-Verzögerung abgelaufen</translation>
    </message>
    <message>
        <source>White </source>
        <translation>Weiß </translation>
    </message>
    <message>
        <source>CMYK </source>
        <translation>CMYK </translation>
    </message>
    <message>
        <source>Auto Head Clean Timer</source>
        <translation>Timer autom. Kopfreinigung</translation>
    </message>
    <message>
        <source>Idle Timer</source>
        <translation>Leerlauf-Timer</translation>
    </message>
    <message>
        <source>Cap Head Timer</source>
        <translation>Timer Kopfabdeckung</translation>
    </message>
    <message>
        <source>Cover Closed</source>
        <translation>Deckel geschlossen</translation>
    </message>
    <message>
        <source>Cover Opened</source>
        <translation>Deckel geöffnet</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Waveform files missing!</source>
        <translation>Wellenform-Dateien fehlen!</translation>
    </message>
    <message>
        <source>No calibration files found!</source>
        <translation>Keine Kalibrierdateien gefunden!</translation>
    </message>
    <message>
        <source>Please do head voltage calibration first.</source>
        <translation>Bitte zuerst die Kopfspannungen kalibrieren.</translation>
    </message>
    <message>
        <source>Waveforms not generated for %1: no answer from the head drive board</source>
        <translation>Keine Wellenformen für %1 erzeugt: keine Antwort der Kopftreiberplatine</translation>
    </message>
    <message>
        <source>No answer from the head drive board of %1: its waveforms were not changed.</source>
        <translation>Keine Antwort der Kopftreiberplatine von %1: ihre Wellenformen blieben unverändert.</translation>
    </message>
    <message>
        <source>Home carriage time out</source>
        <translation>Zeitüberschreitung Schlitten-Grundstellung</translation>
    </message>
    <message>
        <source>Home table time out</source>
        <translation>Zeitüberschreitung Tisch-Grundstellung</translation>
    </message>
    <message>
        <source>No box found on network.</source>
        <translation>Keine Box im Netzwerk gefunden.</translation>
    </message>
    <message>
        <source>Job error</source>
        <translation>Auftragsfehler</translation>
    </message>
    <message>
        <source>The job cannot be printed: %1</source>
        <translation>Der Auftrag kann nicht gedruckt werden: %1</translation>
    </message>
    <message>
        <source>The board at CAN group %1, device %2</source>
        <translation>Die Platine an CAN-Gruppe %1, Gerät %2</translation>
    </message>
    <message>
        <source>%1 is in its boot loader and does not run. Update its firmware from Maintenance &gt; Firmware.</source>
        <translation>%1 ist im Bootloader und läuft nicht. Bitte ihre Firmware unter Wartung &gt; Firmware aktualisieren.</translation>
    </message>
    <message>
        <source>The settings file was damaged and has been kept as %1.</source>
        <translation>Die Einstellungsdatei war beschädigt und wurde als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>The settings file is damaged and could not be kept aside.</source>
        <translation>Die Einstellungsdatei ist beschädigt und konnte nicht beiseitegelegt werden.</translation>
    </message>
    <message>
        <source>The printer started with its last good settings.</source>
        <translation>Der Drucker wurde mit seinen letzten fehlerfreien Einstellungen gestartet.</translation>
    </message>
    <message>
        <source>The printer started with its default settings; have them checked by service.</source>
        <translation>Der Drucker wurde mit seinen Standardeinstellungen gestartet; lassen Sie diese vom Service prüfen.</translation>
    </message>
    <message>
        <source>Cleaning stopped: the cover was opened. (%1 seconds)</source>
        <translation>Reinigung abgebrochen: Der Deckel wurde geöffnet. (%1 Sekunden)</translation>
    </message>
    <message>
        <source>Cleaning stopped: the cover was opened.</source>
        <translation>Reinigung abgebrochen: Der Deckel wurde geöffnet.</translation>
    </message>
    <message>
        <source>Stopped: the cover was opened.</source>
        <translation>Abgebrochen: Der Deckel wurde geöffnet.</translation>
    </message>
    <message>
        <source>%1 %2 is outside %3 to %4</source>
        <translation>%1 %2 liegt außerhalb von %3 bis %4</translation>
    </message>
    <message>
        <source>%1: the print would reach %2 inches, outside the travel of %3 to %4 inches</source>
        <translation>%1: Der Druck würde bis %2 Zoll reichen, außerhalb des Verfahrwegs von %3 bis %4 Zoll</translation>
    </message>
    <message>
        <source>The job&apos;s resolution of %1 dpi cannot be printed</source>
        <translation>Die Auflösung des Auftrags (%1 dpi) kann nicht gedruckt werden</translation>
    </message>
    <message>
        <source>A swath of the job is damaged</source>
        <translation>Eine Bahn des Auftrags ist beschädigt</translation>
    </message>
    <message>
        <source>Head Drive Voltage</source>
        <translation>Kopftreiberspannung</translation>
    </message>
    <message>
        <source>no print yet</source>
        <translation>noch kein Druck</translation>
    </message>
    <message>
        <source>no cartridge</source>
        <translation>keine Kartusche</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>OFFEN</translation>
    </message>
    <message>
        <source>CLOSED</source>
        <translation>GESCHLOSSEN</translation>
    </message>
    <message>
        <source>The stored print counts and settings were damaged and have been kept as %1.</source>
        <translation>Die gespeicherten Druckzähler und Einstellungen waren beschädigt und wurden als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>The stored print counts and settings are damaged and could not be kept aside.</source>
        <translation>Die gespeicherten Druckzähler und Einstellungen sind beschädigt und konnten nicht beiseitegelegt werden.</translation>
    </message>
    <message>
        <source>The printer started with their backup copy.</source>
        <translation>Der Drucker wurde mit deren Sicherungskopie gestartet.</translation>
    </message>
    <message>
        <source>The printer started with print counts at zero, no serial number and its default settings; have them checked by service.</source>
        <translation>Der Drucker wurde mit Druckzählern auf null, ohne Seriennummer und mit seinen Standardeinstellungen gestartet; lassen Sie diese vom Service prüfen.</translation>
    </message>
    <message>
        <source>Print counts and settings cannot be saved: their storage cannot be written. Changes are kept only until the printer is switched off; have the storage checked by service.</source>
        <translation>Druckzähler und Einstellungen können nicht gespeichert werden, da ihr Speicher nicht beschreibbar ist. Änderungen bleiben nur bis zum Ausschalten des Druckers erhalten; lassen Sie den Speicher vom Service prüfen.</translation>
    </message>
</context>
</TS>
