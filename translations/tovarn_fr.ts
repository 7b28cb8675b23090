<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Logger</name>
    <message>
        <source>POWER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEIGHT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JOBS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAINMENU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NOZZLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENTER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MENU ACTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRINT PROGRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COLOR LAYER WAIT START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>POWER DOWN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TABLE MOTOR OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SET SYSTEM CLOCK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SET LIFETIME PRINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLEAR PROJECT PRINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NOZZLE CHECK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENCODER FAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLATFORM FAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BUTTON PRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EJECT USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESTART PRINTER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SELECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PREVIOUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCELED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAVED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REMOVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REMOVED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAUSE PRINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL PRINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNSELECT ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PREVIEW READY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>Base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EnterMenu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Événement</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Touche</translation>
    </message>
    <message>
        <source>RELEASED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIAGNOSTICS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONTROL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JOB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Interne</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Imprimante</translation>
    </message>
    <message>
        <source>Back to parent menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Eject Media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powerup Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powerdown Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nozzle Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hidden Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>From internal memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From SD card</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jobs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jobs display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jobs detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jobs detail ink usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jobs select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From Front USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From Back USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Principal</translation>
    </message>
    <message>
        <source>Module Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printhead</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Motion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maintenance Station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ink Module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power Module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maintainance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printer Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dianostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ink Levels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printhead Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nozzle Alignment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carriage Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prime Purge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power Purge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup Fill Purgelines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup Fill Printlines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level 1 Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level 2 Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Applicaiton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Mettre à jour le micrologiciel</translation>
    </message>
    <message>
        <source>Carriage Motion Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table Motion Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cartridge Controller Board 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cartridge Controller Board 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Maintenance Station Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Power Module Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Carriage SPI Chip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Head Drive Board 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware from SD Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware from front USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware from back USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cirulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Carriage Board</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Filesystem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Job Transfer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Head Temps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heaters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exhaust Fan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>Print Centering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home Centering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update System Components</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pre-Print Checks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Operation</source>
        <translation>Aucune opération</translation>
    </message>
</context>
<context>
    <name>Translator</name>
    <message>
        <source>English</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espagnol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Chinese(cn)</source>
        <translation>Chinois (cn)</translation>
    </message>
    <message>
        <source>Chinese(tw)</source>
        <translation>Chinois (tw)</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonais</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Coréen</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Finnois</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Norvégien</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Danois</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Néerlandais</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Suédois</translation>
    </message>
</context>
</TS>
