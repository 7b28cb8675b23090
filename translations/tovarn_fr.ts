<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutMenu</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Licenses</source>
        <translation>Licences</translation>
    </message>
    <message>
        <source>Pelum Printer</source>
        <translation>Imprimante Pelum</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modèle</translation>
    </message>
    <message>
        <source>Serial No.</source>
        <translation>N° de série</translation>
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
        <translation>Avancé</translation>
    </message>
    <message>
        <source>PrintHead</source>
        <translation>Tête</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Mouvement</translation>
    </message>
    <message>
        <source>MStation</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Ink</source>
        <translation>Encre</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Alim.</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibrer</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Auto Head Clean</source>
        <translation>Nettoyage auto</translation>
    </message>
</context>
<context>
    <name>AutoHeadCleanAdvWidget</name>
    <message>
        <source>CMYK Clean: </source>
        <translation>Nettoyage CMJN : </translation>
    </message>
    <message>
        <source>White Clean: </source>
        <translation>Nettoyage blanc : </translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>hour(s)</source>
        <translation>heure(s)</translation>
    </message>
</context>
<context>
    <name>AutoTableHeightDialog</name>
    <message>
        <source>Auto Table Height</source>
        <translation>Hauteur auto plateau</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>BrowseWidget</name>
    <message>
        <source>Internal Storage</source>
        <translation>Mémoire interne</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vider</translation>
    </message>
    <message>
        <source>Front USB</source>
        <translation>USB avant</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>Éjecter</translation>
    </message>
    <message>
        <source>Back USB</source>
        <translation>USB arrière</translation>
    </message>
</context>
<context>
    <name>CalibrationAdvWidget</name>
    <message>
        <source>Carriage Start Position</source>
        <translation>Position départ chariot</translation>
    </message>
    <message>
        <source>Home Position</source>
        <translation>Position d&apos;origine</translation>
    </message>
    <message>
        <source>Table Indexing Factor</source>
        <translation>Facteur d&apos;indexage plateau</translation>
    </message>
    <message>
        <source>Bi-Directional Alignment</source>
        <translation>Alignement bidirectionnel</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
</context>
<context>
    <name>CartridgeManager</name>
    <message>
        <source>GOOD</source>
        <translation>BON</translation>
    </message>
    <message>
        <source>INK LOW</source>
        <translation>ENCRE BASSE</translation>
    </message>
    <message>
        <source>INK VERY LOW</source>
        <translation>PRESQUE VIDE</translation>
    </message>
    <message>
        <source>INK EMPTY</source>
        <translation>ENCRE VIDE</translation>
    </message>
    <message>
        <source>NOT FOUND</source>
        <translation>ABSENTE</translation>
    </message>
    <message>
        <source>EXPIRED</source>
        <translation>PÉRIMÉE</translation>
    </message>
    <message>
        <source>MISMATCH</source>
        <translation>NON CONFORME</translation>
    </message>
    <message>
        <source>BAD CSUM</source>
        <translation>ERREUR CSUM</translation>
    </message>
    <message>
        <source>COMM FAIL</source>
        <translation>ÉCHEC COMM.</translation>
    </message>
    <message>
        <source>EEPROM BUSY</source>
        <translation>EEPROM OCCUPÉE</translation>
    </message>
    <message>
        <source>UNKNOWN</source>
        <translation>INCONNU</translation>
    </message>
    <message>
        <source>OLD VERSION</source>
        <translation>ANC. VERSION</translation>
    </message>
    <message>
        <source>BAD VERSION</source>
        <translation>MAUV. VERSION</translation>
    </message>
    <message>
        <source>I2C BUS ERROR</source>
        <translation>ERREUR BUS I2C</translation>
    </message>
    <message>
        <source>WRITE ERROR</source>
        <translation>ERR. ÉCRITURE</translation>
    </message>
    <message>
        <source>SAFEMODE</source>
        <translation>MODE SÉCURISÉ</translation>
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
        <translation>Jaune</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Noir</translation>
    </message>
    <message>
        <source>White1</source>
        <translation>Blanc1</translation>
    </message>
    <message>
        <source>White2</source>
        <translation>Blanc2</translation>
    </message>
    <message>
        <source>InkStatus</source>
        <translation>État encre</translation>
    </message>
</context>
<context>
    <name>CommonMenu</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>CounterWidget</name>
    <message>
        <source>Reset Project Count</source>
        <translation>RAZ compteur projet</translation>
    </message>
    <message>
        <source>Lifetime Count</source>
        <translation>Compteur total</translation>
    </message>
    <message>
        <source>Project Count</source>
        <translation>Compteur projet</translation>
    </message>
</context>
<context>
    <name>DiagnosticsMenu</name>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>Exercise Motion</source>
        <translation>Test mouvement</translation>
    </message>
    <message>
        <source>Print Heads</source>
        <translation>Têtes d&apos;impression</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Infos imprimante</translation>
    </message>
</context>
<context>
    <name>DialogDisplay</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Mise à jour firmware</translation>
    </message>
    <message>
        <source>Firmware successfully updated!</source>
        <translation>Firmware mis à jour avec succès !</translation>
    </message>
    <message>
        <source>Failed to update firmware, result %1</source>
        <translation>Échec de la mise à jour du firmware, résultat %1</translation>
    </message>
    <message>
        <source>Please RESTART the printer before printing !!!</source>
        <translation>Veuillez REDÉMARRER l&apos;imprimante avant d&apos;imprimer !!!</translation>
    </message>
</context>
<context>
    <name>ExerciseWidget</name>
    <message>
        <source>Steps</source>
        <translation>Pas</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Plateau</translation>
    </message>
    <message>
        <source>Exercise Table</source>
        <translation>Tester plateau</translation>
    </message>
    <message>
        <source>Carriage</source>
        <translation>Chariot</translation>
    </message>
    <message>
        <source>Exercise Carriage</source>
        <translation>Tester chariot</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>second</source>
        <translation>seconde</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>Délai</translation>
    </message>
    <message>
        <source>Exercise Both</source>
        <translation>Tester les deux</translation>
    </message>
    <message>
        <source>Check Platform Limit State</source>
        <translation>Vérifier fins de course plateforme</translation>
    </message>
</context>
<context>
    <name>FileBrowse</name>
    <message>
        <source>File Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Périphérique introuvable</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>FileTree</name>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
</context>
<context>
    <name>FirmwareWidget</name>
    <message>
        <source>The printer&apos;s boards are not known yet.</source>
        <translation>Les cartes de l&apos;imprimante ne sont pas encore connues.</translation>
    </message>
    <message>
        <source>Read Board Info</source>
        <translation>Lire infos carte</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Mettre à jour firmware</translation>
    </message>
</context>
<context>
    <name>HeadsWidget</name>
    <message>
        <source>Heads</source>
        <translation>Têtes</translation>
    </message>
    <message>
        <source>Calibrate Heads</source>
        <translation>Calibrer têtes</translation>
    </message>
    <message>
        <source>Read Head Voltages</source>
        <translation>Lire tensions têtes</translation>
    </message>
    <message>
        <source>Read Head Temps</source>
        <translation>Lire temp. têtes</translation>
    </message>
    <message>
        <source>Read Head Info</source>
        <translation>Lire infos têtes</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Alimentation</translation>
    </message>
    <message>
        <source>Read Power Voltages</source>
        <translation>Lire tensions</translation>
    </message>
    <message>
        <source>Laser</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>Read Laser</source>
        <translation>Lire laser</translation>
    </message>
    <message>
        <source>Laser Off</source>
        <translation>Éteindre laser</translation>
    </message>
    <message>
        <source>Laser On</source>
        <translation>Allumer laser</translation>
    </message>
</context>
<context>
    <name>ImageArea</name>
    <message>
        <source>No preview available</source>
        <translation>Aucun aperçu disponible</translation>
    </message>
</context>
<context>
    <name>InfoWidget</name>
    <message>
        <source>Check System Logs</source>
        <translation>Voir journaux système</translation>
    </message>
    <message>
        <source>Check Printer Logs</source>
        <translation>Voir journaux imprimante</translation>
    </message>
    <message>
        <source>Copy Printer Logs to USB</source>
        <translation>Copier journaux sur USB</translation>
    </message>
    <message>
        <source>Printer State</source>
        <translation>État imprimante</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Infos imprimante</translation>
    </message>
</context>
<context>
    <name>InitThread</name>
    <message>
        <source>The carriage FPGA file %1 failed to load.</source>
        <translation>Impossible de charger le fichier FPGA du chariot : %1</translation>
    </message>
</context>
<context>
    <name>InkAdvWidget</name>
    <message>
        <source>Off</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Bas</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Moyen</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Haut</translation>
    </message>
    <message>
        <source>Counter-clockwise</source>
        <translation>Sens antihoraire</translation>
    </message>
    <message>
        <source>Clockwise</source>
        <translation>Sens horaire</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>Contrôleur</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Canal</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Pressure 1</source>
        <translation>Pression 1</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Pressure 2</source>
        <translation>Pression 2</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Sens</translation>
    </message>
    <message>
        <source>Low Rate</source>
        <translation>Débit bas</translation>
    </message>
    <message>
        <source>Med Rate</source>
        <translation>Débit moyen</translation>
    </message>
    <message>
        <source>High Rate</source>
        <translation>Débit haut</translation>
    </message>
    <message>
        <source>Load Default Config</source>
        <translation>Charger config. défaut</translation>
    </message>
    <message>
        <source>Get Cntrl State</source>
        <translation>Lire état contrôleur</translation>
    </message>
    <message>
        <source>Set Config Now</source>
        <translation>Appliquer config.</translation>
    </message>
    <message>
        <source>Aux Output %1 Off</source>
        <translation>Sortie aux. %1 arrêt</translation>
    </message>
    <message>
        <source>Aux Output %1 On</source>
        <translation>Sortie aux. %1 marche</translation>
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
        <translation>Jaune</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Noir</translation>
    </message>
    <message>
        <source>White1</source>
        <translation>Blanc1</translation>
    </message>
    <message>
        <source>White2</source>
        <translation>Blanc2</translation>
    </message>
</context>
<context>
    <name>InkWidget</name>
    <message>
        <source>Nozzles</source>
        <translation>Buses</translation>
    </message>
    <message>
        <source>Print Check</source>
        <translation>Impr. test</translation>
    </message>
    <message>
        <source>Wipe Nozzles</source>
        <translation>Essuyer buses</translation>
    </message>
    <message>
        <source>Fill Ink Lines</source>
        <translation>Remplir lignes d&apos;encre</translation>
    </message>
    <message>
        <source>Long</source>
        <translation>Long</translation>
    </message>
    <message>
        <source>Short</source>
        <translation>Court</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Circulate Ink</source>
        <translation>Circulation</translation>
    </message>
    <message>
        <source>White 1</source>
        <translation>Blanc 1</translation>
    </message>
    <message>
        <source>White 2</source>
        <translation>Blanc 2</translation>
    </message>
</context>
<context>
    <name>IpKeyPad</name>
    <message>
        <source>ENTER</source>
        <translation>ENTRÉE</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>QUITTER</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>EFFACER</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
    </message>
</context>
<context>
    <name>JobAreaWidget</name>
    <message>
        <source>Waiting job</source>
        <translation>Travail en attente</translation>
    </message>
    <message>
        <source>Preparing job</source>
        <translation>Préparation du travail</translation>
    </message>
    <message>
        <source>Printing job</source>
        <translation>Impression du travail</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Attente couche couleur</translation>
    </message>
    <message>
        <source>Paused job</source>
        <translation>Travail en pause</translation>
    </message>
    <message>
        <source>Canceling job</source>
        <translation>Annulation du travail</translation>
    </message>
    <message>
        <source>Browse Job or Send to Printer</source>
        <translation>Choisir un travail ou l&apos;envoyer à l&apos;imprimante</translation>
    </message>
    <message>
        <source>Swipe</source>
        <translation>Balayer</translation>
    </message>
    <message>
        <source>New Job Available</source>
        <translation>Nouveau travail disponible</translation>
    </message>
</context>
<context>
    <name>JobFileCheckDialog</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>JobFileRead</name>
    <message>
        <source>Reading %1...</source>
        <translation>Lecture de %1...</translation>
    </message>
    <message>
        <source>Completed all layers.</source>
        <translation>Toutes les couches lues.</translation>
    </message>
    <message>
        <source>ERROR: %1</source>
        <translation>ERREUR : %1</translation>
    </message>
    <message>
        <source>Job Read Done.</source>
        <translation>Lecture du travail terminée.</translation>
    </message>
    <message>
        <source>Read Layer %1</source>
        <translation>Lecture couche %1</translation>
    </message>
    <message>
        <source>Layer %1 Read Swath %2</source>
        <translation>Couche %1 : bande %2 lue</translation>
    </message>
</context>
<context>
    <name>JobFiles</name>
    <message>
        <source>The job storage is full: %1 was not saved. Delete jobs to make room.</source>
        <translation>La mémoire des travaux est pleine : %1 n&apos;a pas été enregistré. Effacez des travaux pour faire de la place.</translation>
    </message>
</context>
<context>
    <name>Jobs</name>
    <message>
        <source>Job removed</source>
        <translation>Travail supprimé</translation>
    </message>
    <message>
        <source>Job Transfer</source>
        <translation>Transfert de travail</translation>
    </message>
    <message>
        <source>Job transmission failure. (%1 seconds)</source>
        <translation>Échec de la transmission du travail. (%1 secondes)</translation>
    </message>
    <message>
        <source>Job not removed due to new or displayed</source>
        <translation>Travail non supprimé car nouveau ou affiché</translation>
    </message>
    <message>
        <source>Job error</source>
        <translation>Erreur de travail</translation>
    </message>
    <message>
        <source>Read file exception</source>
        <translation>Erreur de lecture du fichier</translation>
    </message>
    <message>
        <source>File will be removed.</source>
        <translation>Le fichier sera supprimé.</translation>
    </message>
    <message>
        <source>Job deleted</source>
        <translation>Travail effacé</translation>
    </message>
    <message>
        <source>Fail to delete job</source>
        <translation>Échec de la suppression du travail</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Brouillon</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Rapide</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Super Fine</source>
        <translation>Très fin</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Petit</translation>
    </message>
    <message>
        <source>Narrow</source>
        <translation>Étroit</translation>
    </message>
    <message>
        <source>Wide</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>Dark Color Garment</source>
        <translation>Textile foncé</translation>
    </message>
    <message>
        <source>Light Color Garment</source>
        <translation>Textile clair</translation>
    </message>
</context>
<context>
    <name>JobsHandlingWidget</name>
    <message>
        <source>Auto Advance</source>
        <translation>Avance auto</translation>
    </message>
    <message>
        <source>Wait for Entire Job</source>
        <translation>Attendre le travail entier</translation>
    </message>
    <message>
        <source>Storage Limit</source>
        <translation>Limite de stockage</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
</context>
<context>
    <name>LargeCountTimerBox</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>MARCHE/ARRÊT</translation>
    </message>
    <message>
        <source>HEIGHT</source>
        <translation>HAUTEUR</translation>
    </message>
    <message>
        <source>JOBS</source>
        <translation>TRAVAUX</translation>
    </message>
    <message>
        <source>MAINMENU</source>
        <translation>MENU PRINCIPAL</translation>
    </message>
    <message>
        <source>NOZZLE</source>
        <translation>BUSES</translation>
    </message>
    <message>
        <source>PRINT</source>
        <translation>IMPRIMER</translation>
    </message>
    <message>
        <source>TABLE</source>
        <translation>PLATEAU</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>ENTER</source>
        <translation>ENTRÉE</translation>
    </message>
    <message>
        <source>MENU ACTION</source>
        <translation>ACTION MENU</translation>
    </message>
    <message>
        <source>PRINT PROGRESS</source>
        <translation>PROGRESSION IMPRESSION</translation>
    </message>
    <message>
        <source>COLOR LAYER WAIT START</source>
        <translation>DÉBUT ATTENTE COUCHE COULEUR</translation>
    </message>
    <message>
        <source>POWER DOWN</source>
        <translation>ARRÊT</translation>
    </message>
    <message>
        <source>TABLE MOTOR OFF</source>
        <translation>MOTEUR PLATEAU ARRÊTÉ</translation>
    </message>
    <message>
        <source>SET SYSTEM CLOCK</source>
        <translation>RÉGLAGE HORLOGE SYSTÈME</translation>
    </message>
    <message>
        <source>SET LIFETIME PRINT</source>
        <translation>RÉGLAGE TOTAL IMPRESSIONS</translation>
    </message>
    <message>
        <source>CLEAR PROJECT PRINT</source>
        <translation>RAZ IMPRESSIONS PROJET</translation>
    </message>
    <message>
        <source>NOZZLE CHECK</source>
        <translation>TEST DES BUSES</translation>
    </message>
    <message>
        <source>ENCODER FAIL</source>
        <translation>ÉCHEC CODEUR</translation>
    </message>
    <message>
        <source>PLATFORM FAIL</source>
        <translation>ÉCHEC PLATEFORME</translation>
    </message>
    <message>
        <source>BUTTON PRESS</source>
        <translation>APPUI BOUTON</translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation>MISE À JOUR</translation>
    </message>
    <message>
        <source>EJECT USB</source>
        <translation>ÉJECTER USB</translation>
    </message>
    <message>
        <source>RESTART PRINTER</source>
        <translation>REDÉMARRER IMPRIMANTE</translation>
    </message>
    <message>
        <source>SELECT</source>
        <translation>CHOISIR</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>SUIVANT</translation>
    </message>
    <message>
        <source>PREVIOUS</source>
        <translation>PRÉCÉDENT</translation>
    </message>
    <message>
        <source>START</source>
        <translation>DÉMARRER</translation>
    </message>
    <message>
        <source>CANCELED</source>
        <translation>ANNULÉ</translation>
    </message>
    <message>
        <source>SAVED</source>
        <translation>ENREGISTRÉ</translation>
    </message>
    <message>
        <source>REMOVE</source>
        <translation>SUPPRIMER</translation>
    </message>
    <message>
        <source>REMOVED</source>
        <translation>SUPPRIMÉ</translation>
    </message>
    <message>
        <source>PAUSE PRINT</source>
        <translation>PAUSE IMPRESSION</translation>
    </message>
    <message>
        <source>CANCEL PRINT</source>
        <translation>ANNULER IMPRESSION</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>EFFACER</translation>
    </message>
    <message>
        <source>UNSELECT ALL</source>
        <translation>TOUT DÉSÉLECTIONNER</translation>
    </message>
    <message>
        <source>PREVIEW READY</source>
        <translation>APERÇU PRÊT</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>EnterMenu</source>
        <translation>EntréeMenu</translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation>Cmd</translation>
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
        <translation>RELÂCHÉ</translation>
    </message>
    <message>
        <source>DIAGNOSTICS</source>
        <translation>DIAGNOSTIC</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFO</translation>
    </message>
    <message>
        <source>CONTROL</source>
        <translation>CONTRÔLE</translation>
    </message>
    <message>
        <source>JOB</source>
        <translation>TRAVAIL</translation>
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
        <translation>Retour au menu parent</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Eject Media</source>
        <translation>Éjecter le support</translation>
    </message>
    <message>
        <source>Powerup Menu</source>
        <translation>Menu de démarrage</translation>
    </message>
    <message>
        <source>Powerdown Menu</source>
        <translation>Menu d&apos;arrêt</translation>
    </message>
    <message>
        <source>Nozzle Menu</source>
        <translation>Menu buses</translation>
    </message>
    <message>
        <source>Hidden Menu</source>
        <translation>Menu caché</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>From internal memory</source>
        <translation>Depuis la mémoire interne</translation>
    </message>
    <message>
        <source>From SD card</source>
        <translation>Depuis la carte SD</translation>
    </message>
    <message>
        <source>Jobs</source>
        <translation>Travaux</translation>
    </message>
    <message>
        <source>Jobs display</source>
        <translation>Affichage des travaux</translation>
    </message>
    <message>
        <source>Jobs detail</source>
        <translation>Détail des travaux</translation>
    </message>
    <message>
        <source>Jobs detail ink usage</source>
        <translation>Consommation d&apos;encre des travaux</translation>
    </message>
    <message>
        <source>Jobs select</source>
        <translation>Choix des travaux</translation>
    </message>
    <message>
        <source>From Front USB</source>
        <translation>Depuis l&apos;USB avant</translation>
    </message>
    <message>
        <source>From Back USB</source>
        <translation>Depuis l&apos;USB arrière</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Principal</translation>
    </message>
    <message>
        <source>Module Test</source>
        <translation>Test des modules</translation>
    </message>
    <message>
        <source>Printhead</source>
        <translation>Tête d&apos;impression</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Mouvement</translation>
    </message>
    <message>
        <source>Maintenance Station</source>
        <translation>Station de maintenance</translation>
    </message>
    <message>
        <source>Ink Module</source>
        <translation>Module d&apos;encre</translation>
    </message>
    <message>
        <source>Power Module</source>
        <translation>Module d&apos;alimentation</translation>
    </message>
    <message>
        <source>Adjust Table</source>
        <translation>Réglage du plateau</translation>
    </message>
    <message>
        <source>Maintainance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Printer Settings</source>
        <translation>Paramètres imprimante</translation>
    </message>
    <message>
        <source>Print Count</source>
        <translation>Nombre d&apos;impressions</translation>
    </message>
    <message>
        <source>Dianostics</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>Ink Levels</source>
        <translation>Niveaux d&apos;encre</translation>
    </message>
    <message>
        <source>Printhead Clean</source>
        <translation>Nettoyage des têtes</translation>
    </message>
    <message>
        <source>Nozzle Alignment</source>
        <translation>Alignement des buses</translation>
    </message>
    <message>
        <source>Carriage Control</source>
        <translation>Commande du chariot</translation>
    </message>
    <message>
        <source>Prime Purge</source>
        <translation>Purge d&apos;amorçage</translation>
    </message>
    <message>
        <source>Power Purge</source>
        <translation>Purge intensive</translation>
    </message>
    <message>
        <source>Startup Fill</source>
        <translation>Remplissage initial</translation>
    </message>
    <message>
        <source>Startup Fill Purgelines</source>
        <translation>Remplissage initial des lignes de purge</translation>
    </message>
    <message>
        <source>Startup Fill Printlines</source>
        <translation>Remplissage initial des lignes d&apos;impression</translation>
    </message>
    <message>
        <source>Level 1 Clean</source>
        <translation>Nettoyage niveau 1</translation>
    </message>
    <message>
        <source>Level 2 Clean</source>
        <translation>Nettoyage niveau 2</translation>
    </message>
    <message>
        <source>Update Applicaiton</source>
        <translation>Mise à jour de l&apos;application</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Mettre à jour le micrologiciel</translation>
    </message>
    <message>
        <source>Carriage Motion Board</source>
        <translation>Carte moteur chariot</translation>
    </message>
    <message>
        <source>Table Motion Board</source>
        <translation>Carte moteur plateau</translation>
    </message>
    <message>
        <source>Cartridge Controller Board 0</source>
        <translation>Carte cartouches 0</translation>
    </message>
    <message>
        <source>Cartridge Controller Board 1</source>
        <translation>Carte cartouches 1</translation>
    </message>
    <message>
        <source>Update Maintenance Station Board</source>
        <translation>MAJ carte station de maintenance</translation>
    </message>
    <message>
        <source>Update Power Module Board</source>
        <translation>MAJ carte d&apos;alimentation</translation>
    </message>
    <message>
        <source>Update Carriage SPI Chip</source>
        <translation>MAJ puce SPI chariot</translation>
    </message>
    <message>
        <source>Update Head Drive Board 0</source>
        <translation>MAJ carte pilote têtes 0</translation>
    </message>
    <message>
        <source>Update Head Drive Board 1</source>
        <translation>MAJ carte pilote têtes 1</translation>
    </message>
    <message>
        <source>Update Head Drive Board 2</source>
        <translation>MAJ carte pilote têtes 2</translation>
    </message>
    <message>
        <source>Update Head Drive Board 3</source>
        <translation>MAJ carte pilote têtes 3</translation>
    </message>
    <message>
        <source>Update Head Drive Board 4</source>
        <translation>MAJ carte pilote têtes 4</translation>
    </message>
    <message>
        <source>Update Head Drive Board 5</source>
        <translation>MAJ carte pilote têtes 5</translation>
    </message>
    <message>
        <source>Select firmware from SD Menu</source>
        <translation>Firmware depuis la carte SD</translation>
    </message>
    <message>
        <source>Select firmware from front USB</source>
        <translation>Firmware depuis l&apos;USB avant</translation>
    </message>
    <message>
        <source>Select firmware from back USB</source>
        <translation>Firmware depuis l&apos;USB arrière</translation>
    </message>
    <message>
        <source>Cirulation</source>
        <translation>Circulation</translation>
    </message>
    <message>
        <source>Update Carriage Board</source>
        <translation>MAJ carte chariot</translation>
    </message>
    <message>
        <source>Update Filesystem</source>
        <translation>MAJ système de fichiers</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Job Transfer</source>
        <translation>Transfert de travail</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>Print Head Temps</source>
        <translation>Temp. des têtes</translation>
    </message>
    <message>
        <source>Heaters</source>
        <translation>Chauffages</translation>
    </message>
    <message>
        <source>Exhaust Fan</source>
        <translation>Ventilateur d&apos;extraction</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>Print Centering</source>
        <translation>Centrage d&apos;impression</translation>
    </message>
    <message>
        <source>Home Centering</source>
        <translation>Centrage d&apos;origine</translation>
    </message>
    <message>
        <source>Update System Components</source>
        <translation>MAJ composants système</translation>
    </message>
    <message>
        <source>Pre-Print Checks</source>
        <translation>Contrôles avant impression</translation>
    </message>
    <message>
        <source>No Operation</source>
        <translation>Aucune opération</translation>
    </message>
</context>
<context>
    <name>MaintMenu</name>
    <message>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Mouvement</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Compteurs</translation>
    </message>
    <message>
        <source>Fill Ink</source>
        <translation>Remplir encre</translation>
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
        <translation>Pompe CMJN marche</translation>
    </message>
    <message>
        <source>CMYK Pump Off</source>
        <translation>Pompe CMJN arrêt</translation>
    </message>
    <message>
        <source>White Pump On</source>
        <translation>Pompe blanc marche</translation>
    </message>
    <message>
        <source>White Pump Off</source>
        <translation>Pompe blanc arrêt</translation>
    </message>
    <message>
        <source>CMYK Valve On</source>
        <translation>Vanne CMJN marche</translation>
    </message>
    <message>
        <source>CMYK Valve Off</source>
        <translation>Vanne CMJN arrêt</translation>
    </message>
    <message>
        <source>White Valve On</source>
        <translation>Vanne blanc marche</translation>
    </message>
    <message>
        <source>White Valve Off</source>
        <translation>Vanne blanc arrêt</translation>
    </message>
    <message>
        <source>Wiper Engage</source>
        <translation>Engager essuyeur</translation>
    </message>
    <message>
        <source>Wiper Home</source>
        <translation>Essuyeur origine</translation>
    </message>
    <message>
        <source>Platform Engage</source>
        <translation>Engager plateforme</translation>
    </message>
    <message>
        <source>Platform Home</source>
        <translation>Plateforme origine</translation>
    </message>
    <message>
        <source>Check Waste Tank</source>
        <translation>Vérifier réservoir</translation>
    </message>
    <message>
        <source>Check Limit State</source>
        <translation>Vérifier fins de course</translation>
    </message>
</context>
<context>
    <name>MenuAreaWidget</name>
    <message>
        <source>BROWSE</source>
        <translation>PARCOURIR</translation>
    </message>
    <message>
        <source>PRINT OPTIONS</source>
        <translation>OPTIONS</translation>
    </message>
</context>
<context>
    <name>MenuDisplay</name>
    <message>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>About Printer</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>Éteindre</translation>
    </message>
</context>
<context>
    <name>MiscAdvWidget</name>
    <message>
        <source>Read System Clock</source>
        <translation>Lire horloge système</translation>
    </message>
</context>
<context>
    <name>MotionAdvWidget</name>
    <message>
        <source>Home Carriage</source>
        <translation>Chariot à l&apos;origine</translation>
    </message>
    <message>
        <source>Home Table</source>
        <translation>Plateau à l&apos;origine</translation>
    </message>
    <message>
        <source>to location</source>
        <translation>à la position</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pouces</translation>
    </message>
    <message>
        <source>Move Carriage</source>
        <translation>Déplacer chariot</translation>
    </message>
    <message>
        <source>Move Table</source>
        <translation>Déplacer plateau</translation>
    </message>
    <message>
        <source>Table Up</source>
        <translation>Monter plateau</translation>
    </message>
    <message>
        <source>Table Down</source>
        <translation>Descendre plateau</translation>
    </message>
    <message>
        <source>Stop Table Up/Down</source>
        <translation>Arrêter plateau</translation>
    </message>
</context>
<context>
    <name>MotionWidget</name>
    <message>
        <source>Table</source>
        <translation>Plateau</translation>
    </message>
    <message>
        <source>Auto Adjust Height</source>
        <translation>Réglage auto hauteur</translation>
    </message>
    <message>
        <source>Manual Table Up</source>
        <translation>Monter (manuel)</translation>
    </message>
    <message>
        <source>Manual Table Down</source>
        <translation>Descendre (manuel)</translation>
    </message>
    <message>
        <source>Carriage</source>
        <translation>Chariot</translation>
    </message>
    <message>
        <source>Release Carriage</source>
        <translation>Libérer chariot</translation>
    </message>
    <message>
        <source>Secure Carriage</source>
        <translation>Bloquer chariot</translation>
    </message>
</context>
<context>
    <name>Network</name>
    <message>
        <source>Gateway %1 not within subnet %2/%3</source>
        <translation>La passerelle %1 n&apos;est pas dans le sous-réseau %2/%3</translation>
    </message>
    <message>
        <source>Set Ethernet Mode</source>
        <translation>Définir mode Ethernet</translation>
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
        <translation>Dynamique</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statique</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>Mode :</translation>
    </message>
    <message>
        <source>Current IP:</source>
        <translation>IP actuelle :</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Mask:</source>
        <translation>Masque :</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Passerelle :</translation>
    </message>
    <message>
        <source>Sarvente</source>
        <translation>Sarvente</translation>
    </message>
    <message>
        <source>Registered</source>
        <translation>Enregistré</translation>
    </message>
    <message>
        <source>Unregistered</source>
        <translation>Non enregistré</translation>
    </message>
    <message>
        <source>Get Info</source>
        <translation>Obtenir infos</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>État :</translation>
    </message>
    <message>
        <source>Serial:</source>
        <translation>N° série :</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Address %1 with mask %2 cannot be used.</source>
        <translation>L&apos;adresse %1 avec le masque %2 est inutilisable.</translation>
    </message>
</context>
<context>
    <name>NozzleCheckDialog</name>
    <message>
        <source>Nozzle Check</source>
        <translation>Test des buses</translation>
    </message>
    <message>
        <source>Please place sheet of letter size paper on front right corner of table.</source>
        <translation>Placez une feuille de papier format lettre dans le coin avant droit du plateau.</translation>
    </message>
    <message>
        <source>Print
Check</source>
        <translation>Impr.
test</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Nettoyer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>NumKeyPad</name>
    <message>
        <source>ENTER</source>
        <translation>ENTRÉE</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>QUITTER</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>EFFACER</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>RETOUR</translation>
    </message>
    <message>
        <source>Allowed: %1 to %2</source>
        <translation>Plage autorisée : %1 à %2</translation>
    </message>
</context>
<context>
    <name>OptionsWidget</name>
    <message>
        <source>Copies to Print</source>
        <translation>Copies à imprimer</translation>
    </message>
    <message>
        <source>Top Offset</source>
        <translation>Décal. haut</translation>
    </message>
    <message>
        <source>Left Offset</source>
        <translation>Décal. gauche</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Dot Range</source>
        <translation>Plage de points</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Attente couche couleur</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>Job Delete</source>
        <translation>Effacer le travail</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this job?</source>
        <translation>Voulez-vous vraiment effacer ce travail ?</translation>
    </message>
</context>
<context>
    <name>PlatformVerifyDialog</name>
    <message>
        <source>MS Limit States</source>
        <translation>Fins de course station</translation>
    </message>
    <message>
        <source>Platform Down</source>
        <translation>Descendre plateforme</translation>
    </message>
    <message>
        <source>Platform Up</source>
        <translation>Monter plateforme</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>PowerAdvWidget</name>
    <message>
        <source>Fan On</source>
        <translation>Ventilateur marche</translation>
    </message>
    <message>
        <source>Fan Off</source>
        <translation>Ventilateur arrêt</translation>
    </message>
    <message>
        <source>Lid Engage</source>
        <translation>Verrouiller capot</translation>
    </message>
    <message>
        <source>Lid Disengage</source>
        <translation>Déverrouiller capot</translation>
    </message>
    <message>
        <source>Lid State</source>
        <translation>État du capot</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>Éteindre</translation>
    </message>
    <message>
        <source>Get Power Voltages</source>
        <translation>Lire tensions alim.</translation>
    </message>
    <message>
        <source>Switch the power of the printer off now?</source>
        <translation>Éteindre l&apos;imprimante maintenant ?</translation>
    </message>
</context>
<context>
    <name>PrePrintChecksWidget</name>
    <message>
        <source>Obstruction Detect</source>
        <translation>Détection d&apos;obstacle</translation>
    </message>
    <message>
        <source>Power Voltages</source>
        <translation>Tensions d&apos;alimentation</translation>
    </message>
    <message>
        <source>Color Head Voltages</source>
        <translation>Tensions têtes couleur</translation>
    </message>
    <message>
        <source>White Head Voltages</source>
        <translation>Tensions têtes blanc</translation>
    </message>
</context>
<context>
    <name>PrintControlThread</name>
    <message>
        <source>The carriage stopped completing the swaths of &quot;%1&quot;.</source>
        <translation>Le chariot n&apos;achève plus les bandes de «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>PrintHeadAdvWidget</name>
    <message>
        <source>Start AMP</source>
        <translation>Démarrer ampli</translation>
    </message>
    <message>
        <source>Stop AMP</source>
        <translation>Arrêter ampli</translation>
    </message>
    <message>
        <source>Time Fire</source>
        <translation>Tir temporisé</translation>
    </message>
    <message>
        <source>Gen Waveforms</source>
        <translation>Générer formes d&apos;onde</translation>
    </message>
    <message>
        <source>Read Encoder</source>
        <translation>Lire codeur</translation>
    </message>
</context>
<context>
    <name>PrinterSettingsWidget</name>
    <message>
        <source>Wipe After Num Prints</source>
        <translation>Essuyer après</translation>
    </message>
    <message>
        <source>Cap Head Delay</source>
        <translation>Délai de capotage</translation>
    </message>
    <message>
        <source>Exhaust Fan</source>
        <translation>Extracteur</translation>
    </message>
    <message>
        <source>Turn Off After</source>
        <translation>Éteindre après</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>minute</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>Always On</source>
        <translation>Toujours actif</translation>
    </message>
    <message>
        <source>On During Print</source>
        <translation>Actif pendant l&apos;impression</translation>
    </message>
</context>
<context>
    <name>SelectMediaDialog</name>
    <message>
        <source>Select Media</source>
        <translation>Choisir le support</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Périphériques</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Imprimante</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Système</translation>
    </message>
    <message>
        <source>Jobs Handling</source>
        <translation>Travaux</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Pre-Print Checks</source>
        <translation>Contrôles</translation>
    </message>
</context>
<context>
    <name>SystemWidget</name>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>TimeZone</source>
        <translation>Fuseau horaire</translation>
    </message>
    <message>
        <source>Printer Name</source>
        <translation>Nom de l&apos;imprimante</translation>
    </message>
    <message>
        <source>Printer ID</source>
        <translation>ID de l&apos;imprimante</translation>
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
<context>
    <name>UpdateFirmwareThread</name>
    <message>
        <source>Copying firmware ...</source>
        <translation>Copie du firmware ...</translation>
    </message>
    <message>
        <source>*** YOU MUST TURN OFF AND ON</source>
        <translation>*** VOUS DEVEZ ÉTEINDRE ET RALLUMER</translation>
    </message>
    <message>
        <source>*** BACK SWITCH AFTER SHUTDOWN.</source>
        <translation>*** L&apos;INTERRUPTEUR ARRIÈRE APRÈS L&apos;ARRÊT.</translation>
    </message>
    <message>
        <source>Press Close to Shutdown...</source>
        <translation>Appuyez sur Fermer pour arrêter...</translation>
    </message>
    <message>
        <source>Waiting for CAN bus ...</source>
        <translation>Attente du bus CAN ...</translation>
    </message>
</context>
<context>
    <name>Work</name>
    <message>
        <source>Pelum Printer</source>
        <translation>Imprimante Pelum</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modèle</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>No Carriage Board Detected</source>
        <translation>Aucune carte chariot détectée</translation>
    </message>
    <message>
        <source>Carriage Controller Board was not detected.  Dropping into non-hardware mode.</source>
        <translation>La carte de contrôle du chariot n&apos;a pas été détectée.  Passage en mode sans matériel.</translation>
    </message>
    <message>
        <source>No CAN Device Detected</source>
        <translation>Aucun périphérique CAN détecté</translation>
    </message>
    <message>
        <source>CAN Device was not detected.  Dropping into non-hardware mode.</source>
        <translation>Le périphérique CAN n&apos;a pas été détecté.  Passage en mode sans matériel.</translation>
    </message>
    <message>
        <source>Shutdown Confirmation</source>
        <translation>Confirmation d&apos;arrêt</translation>
    </message>
    <message>
        <source>The printer will begin to shut down in %1 seconds</source>
        <translation>L&apos;imprimante s&apos;éteindra dans %1 secondes</translation>
    </message>
    <message>
        <source>Powering Down</source>
        <translation>Arrêt en cours</translation>
    </message>
    <message>
        <source>Please wait until system is off</source>
        <translation>Veuillez patienter jusqu&apos;à l&apos;arrêt du système</translation>
    </message>
    <message>
        <source>Prepare for updating printer</source>
        <translation>Préparation de la mise à jour</translation>
    </message>
    <message>
        <source>The printer is going to update, please wait for the application to quit.</source>
        <translation>L&apos;imprimante va être mise à jour, veuillez attendre la fermeture de l&apos;application.</translation>
    </message>
    <message>
        <source>Restart Printer</source>
        <translation>Redémarrer l&apos;imprimante</translation>
    </message>
    <message>
        <source>The system memory is low. The printer will restart in %1 seconds!</source>
        <translation>La mémoire système est faible. L&apos;imprimante redémarrera dans %1 secondes !</translation>
    </message>
    <message>
        <source>Carriage Motion Board</source>
        <translation>Carte moteur chariot</translation>
    </message>
    <message>
        <source>Table Motion Board</source>
        <translation>Carte moteur plateau</translation>
    </message>
    <message>
        <source>Ink Slot Controller Board</source>
        <translation>Carte emplacements encre</translation>
    </message>
    <message>
        <source>Maintenance Station Board</source>
        <translation>Carte station de maintenance</translation>
    </message>
    <message>
        <source>Power Controller Board</source>
        <translation>Carte d&apos;alimentation</translation>
    </message>
    <message>
        <source>Carriage SPI Chip</source>
        <translation>Puce SPI chariot</translation>
    </message>
    <message>
        <source>Print Head Drive Board</source>
        <translation>Carte pilote têtes</translation>
    </message>
    <message>
        <source>Head Temp</source>
        <translation>Temp. tête</translation>
    </message>
    <message>
        <source>Platform Diagnose</source>
        <translation>Diagnostic plateforme</translation>
    </message>
    <message>
        <source>Physically slide Print Carriage to the right of the printer then press Okay.</source>
        <translation>Faites glisser à la main le chariot vers la droite de l&apos;imprimante, puis appuyez sur OK.</translation>
    </message>
    <message>
        <source>Did the Maintenance Station Platform move up and/or down?</source>
        <translation>La plateforme de la station de maintenance a-t-elle monté et/ou descendu ?</translation>
    </message>
    <message>
        <source>Platform Error</source>
        <translation>Erreur plateforme</translation>
    </message>
    <message>
        <source>Your Maintenance Station Sensor is not working. Please contact tech support at earliest convenience.</source>
        <translation>Le capteur de la station de maintenance ne fonctionne pas. Veuillez contacter le support technique dès que possible.</translation>
    </message>
    <message>
        <source>Your Maintenance Station platform is not working. Please contact tech support at earliest convenience.</source>
        <translation>La plateforme de la station de maintenance ne fonctionne pas. Veuillez contacter le support technique dès que possible.</translation>
    </message>
    <message>
        <source>Information Message</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Color Layer Wait</source>
        <translation>Attente couche couleur</translation>
    </message>
    <message>
        <source>Press Print to print color layer.</source>
        <translation>Appuyez sur Imprimer pour imprimer la couche couleur.</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Click OK to start now or Cancel to cancel print.</source>
        <translation>OK pour démarrer maintenant, Annuler pour annuler l&apos;impression.</translation>
    </message>
    <message>
        <source>Print Job Cancelled</source>
        <translation>Impression annulée</translation>
    </message>
    <message>
        <source>Obstruction Detected!</source>
        <translation>Obstacle détecté !</translation>
    </message>
    <message>
        <source>Please clear obstruction and then press Print.</source>
        <translation>Veuillez retirer l&apos;obstacle, puis appuyez sur Imprimer.</translation>
    </message>
    <message>
        <source>Set System Clock</source>
        <translation>Régler l&apos;horloge système</translation>
    </message>
    <message>
        <source>Set Lifetime Print Count</source>
        <translation>Définir le compteur total</translation>
    </message>
    <message>
        <source>Set Product Code</source>
        <translation>Définir le code produit</translation>
    </message>
    <message>
        <source>Set Serial Number</source>
        <translation>Définir le numéro de série</translation>
    </message>
    <message>
        <source>Nozzle Check</source>
        <translation>Test des buses</translation>
    </message>
    <message>
        <source>Printing in progress.</source>
        <translation>Impression en cours.</translation>
    </message>
    <message>
        <source>Encoder Failure</source>
        <translation>Défaillance du codeur</translation>
    </message>
    <message>
        <source>Check encoder strip is in place.</source>
        <translation>Vérifiez que la bande du codeur est en place.</translation>
    </message>
    <message>
        <source>Rehoming Carriage</source>
        <translation>Retour du chariot à l&apos;origine</translation>
    </message>
    <message>
        <source>The printer is doing homing routine.</source>
        <translation>L&apos;imprimante effectue la prise d&apos;origine.</translation>
    </message>
    <message>
        <source>Please wait for it to complete.</source>
        <translation>Veuillez attendre la fin.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Updating in %1 seconds</source>
        <translation>Mise à jour dans %1 secondes</translation>
    </message>
    <message>
        <source>Eject USB</source>
        <translation>Éjecter l&apos;USB</translation>
    </message>
    <message>
        <source>It is safe to remove the media now.</source>
        <translation>Vous pouvez retirer le support en toute sécurité.</translation>
    </message>
    <message>
        <source>Media not found</source>
        <translation>Support introuvable</translation>
    </message>
    <message>
        <source>USB devices not found</source>
        <translation>Aucun périphérique USB trouvé</translation>
    </message>
    <message>
        <source>Secure Carriage</source>
        <translation>Bloquer chariot</translation>
    </message>
    <message>
        <source>Laser Sensor Reading</source>
        <translation>Mesure du capteur laser</translation>
    </message>
    <message>
        <source>Head Drive Voltages</source>
        <translation>Tensions des pilotes de têtes</translation>
    </message>
    <message>
        <source>Head Drive Temps</source>
        <translation>Températures des pilotes de têtes</translation>
    </message>
    <message>
        <source>Lid State</source>
        <translation>État du capot</translation>
    </message>
    <message>
        <source>Carriage position</source>
        <translation>Position du chariot</translation>
    </message>
    <message>
        <source>MS Waste tank state</source>
        <translation>État du réservoir de la station</translation>
    </message>
    <message>
        <source>Ink Slot Controllers State</source>
        <translation>État des contrôleurs d&apos;encre</translation>
    </message>
    <message>
        <source>Print head information</source>
        <translation>Informations sur les têtes</translation>
    </message>
    <message>
        <source>Voltages from Power Controller</source>
        <translation>Tensions du contrôleur d&apos;alimentation</translation>
    </message>
    <message>
        <source>Cover Open</source>
        <translation>Capot ouvert</translation>
    </message>
    <message>
        <source>Please close cover</source>
        <translation>Veuillez fermer le capot</translation>
    </message>
    <message>
        <source>Cartridge Safe Mode</source>
        <translation>Mode sécurisé cartouches</translation>
    </message>
    <message>
        <source>It is safe to remove and replace cartridges.  Hit OK after cartridges are in place.</source>
        <translation>Vous pouvez retirer et remplacer les cartouches.  Appuyez sur OK une fois les cartouches en place.</translation>
    </message>
    <message>
        <source>Cleaning WW</source>
        <translation>Nettoyage WW</translation>
    </message>
    <message>
        <source>Cleaning CMYK</source>
        <translation>Nettoyage CMJN</translation>
    </message>
    <message>
        <source>Cleaning CMYKWW</source>
        <translation>Nettoyage CMJNWW</translation>
    </message>
    <message>
        <source>Fill Ink Lines</source>
        <translation>Remplir lignes d&apos;encre</translation>
    </message>
    <message>
        <source>Perfom</source>
        <translation>Exécuter</translation>
    </message>
    <message>
        <source>The printer is doing cleaning procedure.</source>
        <translation>L&apos;imprimante effectue le nettoyage.</translation>
    </message>
    <message>
        <source>Cleaning Failed. (%1 seconds)</source>
        <translation>Échec du nettoyage. (%1 secondes)</translation>
    </message>
    <message>
        <source>Cleaning Failed.</source>
        <translation>Échec du nettoyage.</translation>
    </message>
    <message>
        <source>Fill Print Lines in progress.</source>
        <translation>Remplissage des lignes en cours.</translation>
    </message>
    <message>
        <source>Failed.</source>
        <translation>Échec.</translation>
    </message>
    <message>
        <source>Quit in progress.</source>
        <translation>Arrêt en cours.</translation>
    </message>
    <message>
        <source>Auto Circulation</source>
        <translation>Circulation auto</translation>
    </message>
    <message>
        <source>Waste Tank is FULL.Please empty it.</source>
        <translation>Le réservoir de déchets est PLEIN. Veuillez le vider.</translation>
    </message>
    <message>
        <source>The printer is doing auto circulation.</source>
        <translation>L&apos;imprimante effectue la circulation automatique.</translation>
    </message>
    <message>
        <source>Calibratiing head voltages</source>
        <translation>Calibrage des tensions des têtes</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibrage</translation>
    </message>
    <message>
        <source>The printer is calibrating head drive voltages.</source>
        <translation>L&apos;imprimante calibre les tensions des pilotes de têtes.</translation>
    </message>
    <message>
        <source>Cycling amp power...</source>
        <translation>Redémarrage de l&apos;ampli...</translation>
    </message>
    <message>
        <source>Cycle Amp</source>
        <translation>Redémarrer l&apos;ampli</translation>
    </message>
    <message>
        <source>The printer is power cycling the Amp.</source>
        <translation>L&apos;imprimante redémarre l&apos;ampli.</translation>
    </message>
    <message>
        <source>Start Print</source>
        <translation>Démarrer l&apos;impression</translation>
    </message>
    <message>
        <source>Print Job Delayed</source>
        <translation>Impression différée</translation>
    </message>
    <message>
        <source>Waiting for entire job to be transferred.</source>
        <translation>Attente du transfert complet du travail.</translation>
    </message>
    <message>
        <source>Print Canceled</source>
        <translation>Impression annulée</translation>
    </message>
    <message>
        <source>Nozzle check error</source>
        <translation>Erreur du test des buses</translation>
    </message>
    <message>
        <source>Nozzle check file does not exist</source>
        <translation>Le fichier du test des buses n&apos;existe pas</translation>
    </message>
    <message>
        <source>Voltage Error</source>
        <translation>Erreur de tension</translation>
    </message>
    <message>
        <source>Not all ink cartridges in ready state!</source>
        <translation>Les cartouches d&apos;encre ne sont pas toutes prêtes !</translation>
    </message>
    <message>
        <source>Please Check Ink Cartridge(s)</source>
        <translation>Veuillez vérifier les cartouches</translation>
    </message>
    <message>
        <source>One or more ink carts are not in a ready state. Please address issue(s) and then press Retry or choose another option.</source>
        <translation>Une ou plusieurs cartouches d&apos;encre ne sont pas prêtes. Veuillez corriger le problème, puis appuyez sur Réessayer ou choisissez une autre option.</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Waste Tank Full</source>
        <translation>Réservoir plein</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>The waste tank is full. Please Empty.</source>
        <translation>Le réservoir de déchets est plein. Veuillez le vider.</translation>
    </message>
    <message>
        <source>Do you want to continue anyway (%1 seconds)?</source>
        <translation>Continuer quand même (%1 secondes) ?</translation>
    </message>
    <message>
        <source>Head voltages out of tolerance</source>
        <translation>Tensions des têtes hors tolérance</translation>
    </message>
    <message>
        <source>Power voltages out of tolerance</source>
        <translation>Tensions d&apos;alimentation hors tolérance</translation>
    </message>
    <message>
        <source>Print Done</source>
        <translation>Impression terminée</translation>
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
        <translation>La station de maintenance ne s&apos;est pas abaissée.</translation>
    </message>
    <message>
        <source>Maintenance Station did not engage.</source>
        <translation>La station de maintenance ne s&apos;est pas engagée.</translation>
    </message>
    <message>
        <source>Carriage is not home.</source>
        <translation>Le chariot n&apos;est pas à l&apos;origine.</translation>
    </message>
    <message>
        <source>Diagnose</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>communication failure.</source>
        <translation>échec de communication.</translation>
    </message>
    <message>
        <source>Major obstruction detected or Obstruction Laser is misaligned. Please clear obstruction or realign laser before retrying.</source>
        <translation>Obstacle important détecté ou laser de détection mal aligné. Veuillez retirer l&apos;obstacle ou réaligner le laser avant de réessayer.</translation>
    </message>
    <message>
        <source>stopped by user.</source>
        <translation>arrêté par l&apos;utilisateur.</translation>
    </message>
    <message>
        <source>Motion in progress</source>
        <translation>Mouvement en cours</translation>
    </message>
    <message>
        <source>The printer is exercising motion, press Cancel to stop it.</source>
        <translation>L&apos;imprimante teste les mouvements, appuyez sur Annuler pour arrêter.</translation>
    </message>
    <message>
        <source>Table Height Adjustment</source>
        <translation>Réglage de la hauteur du plateau</translation>
    </message>
    <message>
        <source>The printer is doing automatic table height adjustment.</source>
        <translation>L&apos;imprimante règle automatiquement la hauteur du plateau.</translation>
    </message>
    <message>
        <source>Wipe heads</source>
        <translation>Essuyer les têtes</translation>
    </message>
    <message>
        <source>The printer is wiping print heads.</source>
        <translation>L&apos;imprimante essuie les têtes d&apos;impression.</translation>
    </message>
    <message>
        <source>Printhead Drive Board</source>
        <translation>Carte pilote des têtes</translation>
    </message>
    <message>
        <source>System Clock</source>
        <translation>Horloge système</translation>
    </message>
    <message>
        <source>Firmware Timestamp</source>
        <translation>Horodatage du firmware</translation>
    </message>
    <message>
        <source>Printer State</source>
        <translation>État imprimante</translation>
    </message>
    <message>
        <source>Printer Info</source>
        <translation>Infos imprimante</translation>
    </message>
    <message>
        <source>Print Count</source>
        <translation>Nombre d&apos;impressions</translation>
    </message>
    <message>
        <source>Last Print Time</source>
        <translation>Dernière impression</translation>
    </message>
    <message>
        <source>Lifetime Print Count</source>
        <translation>Total des impressions</translation>
    </message>
    <message>
        <source>Last Powerup</source>
        <translation>Dernière mise sous tension</translation>
    </message>
    <message>
        <source>Ink Status</source>
        <translation>État de l&apos;encre</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Niveau</translation>
    </message>
    <message>
        <source>Expires</source>
        <translation>Expiration</translation>
    </message>
    <message>
        <source>Sarvente Info</source>
        <translation>Infos Sarvente</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Printer logs not found</source>
        <translation>Journaux de l&apos;imprimante introuvables</translation>
    </message>
    <message>
        <source>Failed to copy</source>
        <translation>Échec de la copie</translation>
    </message>
    <message>
        <source>Unable to copy printerlog</source>
        <translation>Impossible de copier le journal</translation>
    </message>
    <message>
        <source>Copy logs complete</source>
        <translation>Copie des journaux terminée</translation>
    </message>
    <message>
        <source>You can remove the USB media now.</source>
        <translation>Vous pouvez retirer le support USB maintenant.</translation>
    </message>
    <message>
        <source>Save Job</source>
        <translation>Enregistrer le travail</translation>
    </message>
    <message>
        <source>Copy file</source>
        <translation>Copier le fichier</translation>
    </message>
    <message>
        <source>to internal storage?</source>
        <translation>vers la mémoire interne ?</translation>
    </message>
    <message>
        <source>to USB?</source>
        <translation>vers l&apos;USB ?</translation>
    </message>
    <message>
        <source>Unable to save job</source>
        <translation>Impossible d&apos;enregistrer le travail</translation>
    </message>
    <message>
        <source>Save job complete</source>
        <translation>Travail enregistré</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Are you sure to delete all files from internal storage?</source>
        <translation>Voulez-vous vraiment effacer tous les fichiers de la mémoire interne ?</translation>
    </message>
    <message>
        <source>Update board firmware</source>
        <translation>Mettre à jour le firmware de la carte</translation>
    </message>
    <message>
        <source>There is no firmware file (*.hex) on the USB media.</source>
        <translation>Aucun fichier firmware (*.hex) sur le support USB.</translation>
    </message>
    <message>
        <source>Copy %1 to the firmware folder?</source>
        <translation>Copier %1 dans le dossier firmware ?</translation>
    </message>
    <message>
        <source>%1 is not a valid firmware file.</source>
        <translation>%1 n&apos;est pas un fichier firmware valide.</translation>
    </message>
    <message>
        <source>Write firmware version %1.%2 from %3 to %4?</source>
        <translation>Écrire la version %1.%2 du firmware de %3 sur %4 ?</translation>
    </message>
    <message>
        <source>Firmware Info</source>
        <translation>Infos firmware</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>BL Version</source>
        <translation>Version BL</translation>
    </message>
    <message>
        <source>BL Type</source>
        <translation>Type BL</translation>
    </message>
    <message>
        <source>Flash Range</source>
        <translation>Plage flash</translation>
    </message>
    <message>
        <source>Flash Page Size</source>
        <translation>Taille de page flash</translation>
    </message>
    <message>
        <source>*** YOU MUST TURN OFF AND ON</source>
        <translation>*** VOUS DEVEZ ÉTEINDRE ET RALLUMER</translation>
    </message>
    <message>
        <source>*** BACK SWITCH AFTER SHUTDOWN.</source>
        <translation>*** L&apos;INTERRUPTEUR ARRIÈRE APRÈS L&apos;ARRÊT.</translation>
    </message>
    <message>
        <source>Press Close to Shutdown...</source>
        <translation>Appuyez sur Fermer pour arrêter...</translation>
    </message>
    <message>
        <source>Standby Timer</source>
        <translation>Minuterie de veille</translation>
    </message>
    <message>
        <source>Exhaust Fan Delay Expired</source>
        <translation>Délai du ventilateur d&apos;extraction écoulé</translation>
    </message>
    <message>
        <source>White </source>
        <translation>Blanc </translation>
    </message>
    <message>
        <source>CMYK </source>
        <translation>CMJN </translation>
    </message>
    <message>
        <source>Auto Head Clean Timer</source>
        <translation>Minuterie nettoyage auto des têtes</translation>
    </message>
    <message>
        <source>Idle Timer</source>
        <translation>Minuterie d&apos;inactivité</translation>
    </message>
    <message>
        <source>Cap Head Timer</source>
        <translation>Minuterie de capotage</translation>
    </message>
    <message>
        <source>Cover Closed</source>
        <translation>Capot fermé</translation>
    </message>
    <message>
        <source>Cover Opened</source>
        <translation>Capot ouvert</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Waveform files missing!</source>
        <translation>Fichiers de formes d&apos;onde manquants !</translation>
    </message>
    <message>
        <source>No calibration files found!</source>
        <translation>Aucun fichier de calibrage trouvé !</translation>
    </message>
    <message>
        <source>Please do head voltage calibration first.</source>
        <translation>Veuillez d&apos;abord calibrer les tensions des têtes.</translation>
    </message>
    <message>
        <source>Waveforms not generated for %1: no answer from the head drive board</source>
        <translation>Formes d&apos;onde non générées pour %1 : pas de réponse de la carte pilote</translation>
    </message>
    <message>
        <source>No answer from the head drive board of %1: its waveforms were not changed.</source>
        <translation>Pas de réponse de la carte pilote de %1 : ses formes d&apos;onde n&apos;ont pas été modifiées.</translation>
    </message>
    <message>
        <source>Home carriage time out</source>
        <translation>Délai dépassé : origine chariot</translation>
    </message>
    <message>
        <source>Home table time out</source>
        <translation>Délai dépassé : origine plateau</translation>
    </message>
    <message>
        <source>No box found on network.</source>
        <translation>Aucun boîtier trouvé sur le réseau.</translation>
    </message>
    <message>
        <source>Job error</source>
        <translation>Erreur de travail</translation>
    </message>
    <message>
        <source>The job cannot be printed: %1</source>
        <translation>Le travail ne peut pas être imprimé : %1</translation>
    </message>
    <message>
        <source>The board at CAN group %1, device %2</source>
        <translation>La carte du groupe CAN %1, appareil %2</translation>
    </message>
    <message>
        <source>%1 is in its boot loader and does not run. Update its firmware from Maintenance &gt; Firmware.</source>
        <translation>%1 est dans son chargeur d&apos;amorçage et ne fonctionne pas. Mettez à jour son firmware dans Maintenance &gt; Firmware.</translation>
    </message>
    <message>
        <source>The settings file was damaged and has been kept as %1.</source>
        <translation>Le fichier de réglages était endommagé et a été conservé sous le nom %1.</translation>
    </message>
    <message>
        <source>The settings file is damaged and could not be kept aside.</source>
        <translation>Le fichier de réglages est endommagé et n&apos;a pas pu être mis de côté.</translation>
    </message>
    <message>
        <source>The printer started with its last good settings.</source>
        <translation>L&apos;imprimante a démarré avec ses derniers réglages valides.</translation>
    </message>
    <message>
        <source>The printer started with its default settings; have them checked by service.</source>
        <translation>L&apos;imprimante a démarré avec ses réglages par défaut ; faites-les vérifier par le service technique.</translation>
    </message>
    <message>
        <source>Cleaning stopped: the cover was opened. (%1 seconds)</source>
        <translation>Nettoyage interrompu : le capot a été ouvert. (%1 secondes)</translation>
    </message>
    <message>
        <source>Cleaning stopped: the cover was opened.</source>
        <translation>Nettoyage interrompu : le capot a été ouvert.</translation>
    </message>
    <message>
        <source>Stopped: the cover was opened.</source>
        <translation>Interrompu : le capot a été ouvert.</translation>
    </message>
    <message>
        <source>%1 %2 is outside %3 to %4</source>
        <translation>%1 %2 est hors de la plage %3 à %4</translation>
    </message>
    <message>
        <source>%1: the print would reach %2 inches, outside the travel of %3 to %4 inches</source>
        <translation>%1 : l&apos;impression atteindrait %2 pouces, hors de la course de %3 à %4 pouces</translation>
    </message>
    <message>
        <source>The job&apos;s resolution of %1 dpi cannot be printed</source>
        <translation>La résolution du travail (%1 ppp) ne peut pas être imprimée</translation>
    </message>
    <message>
        <source>A swath of the job is damaged</source>
        <translation>Une bande du travail est endommagée</translation>
    </message>
    <message>
        <source>Head Drive Voltage</source>
        <translation>Tension des pilotes de têtes</translation>
    </message>
    <message>
        <source>no print yet</source>
        <translation>aucune impression</translation>
    </message>
    <message>
        <source>no cartridge</source>
        <translation>pas de cartouche</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>OUVERT</translation>
    </message>
    <message>
        <source>CLOSED</source>
        <translation>FERMÉ</translation>
    </message>
    <message>
        <source>The stored print counts and settings were damaged and have been kept as %1.</source>
        <translation>Les compteurs d&apos;impression et les réglages enregistrés étaient endommagés et ont été conservés sous le nom %1.</translation>
    </message>
    <message>
        <source>The stored print counts and settings are damaged and could not be kept aside.</source>
        <translation>Les compteurs d&apos;impression et les réglages enregistrés sont endommagés et n&apos;ont pas pu être mis de côté.</translation>
    </message>
    <message>
        <source>The printer started with their backup copy.</source>
        <translation>L&apos;imprimante a démarré avec leur copie de sauvegarde.</translation>
    </message>
    <message>
        <source>The printer started with print counts at zero, no serial number and its default settings; have them checked by service.</source>
        <translation>L&apos;imprimante a démarré avec les compteurs d&apos;impression à zéro, sans numéro de série et avec ses réglages par défaut ; faites-les vérifier par le service technique.</translation>
    </message>
    <message>
        <source>Print counts and settings cannot be saved: their storage cannot be written. Changes are kept only until the printer is switched off; have the storage checked by service.</source>
        <translation>Les compteurs d&apos;impression et les réglages ne peuvent pas être enregistrés : leur mémoire n&apos;est pas inscriptible. Les modifications ne sont conservées que jusqu&apos;à l&apos;arrêt de l&apos;imprimante ; faites vérifier la mémoire par le service technique.</translation>
    </message>
</context>
</TS>
