<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CaptionMenu</name>
    <message>
        <source>Split after…</source>
        <translation>Teilen nach…</translation>
    </message>
    <message>
        <source>Join with the next caption</source>
        <translation>Mit dem nächsten Untertitel verbinden</translation>
    </message>
    <message>
        <source>Emphasis colour on…</source>
        <translation>Hervorhebungsfarbe für…</translation>
    </message>
    <message>
        <source>Earlier by 0.1 s</source>
        <translation>0,1 s früher</translation>
    </message>
    <message>
        <source>Later by 0.1 s</source>
        <translation>0,1 s später</translation>
    </message>
    <message>
        <source>Re-time words from the sound</source>
        <translation>Wörter neu am Ton ausrichten</translation>
    </message>
    <message>
        <source>Delete caption</source>
        <translation>Untertitel löschen</translation>
    </message>
</context>
<context>
    <name>CaptionRow</name>
    <message>
        <source>uncertain: %1</source>
        <translation>unsicher: %1</translation>
    </message>
    <message>
        <source>misspelled: %1</source>
        <translation>falsch geschrieben: %1</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Keep: %1</source>
        <translation>Behalten: %1</translation>
    </message>
    <message>
        <source>Caption</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Caption options</source>
        <translation>Untertiteloptionen</translation>
    </message>
    <message>
        <source>No speaker</source>
        <translation>Kein Sprecher</translation>
    </message>
    <message>
        <source>Choose who says this caption</source>
        <translation>Wählen, wer diesen Untertitel spricht</translation>
    </message>
    <message>
        <source>Caption at %1: %2</source>
        <translation>Untertitel bei %1: %2</translation>
    </message>
</context>
<context>
    <name>CaptionsPart</name>
    <message>
        <source>Finding speakers…</source>
        <translation>Sprecher werden gesucht…</translation>
    </message>
</context>
<context>
    <name>CaptionsTab</name>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Make captions again</source>
        <translation>Untertitel neu erstellen</translation>
    </message>
    <message>
        <source>Make captions</source>
        <translation>Untertitel erstellen</translation>
    </message>
    <message>
        <source>Use my script…</source>
        <translation>Mein Skript verwenden…</translation>
    </message>
    <message>
        <source>Words for this video…</source>
        <translation>Wörter für dieses Video…</translation>
    </message>
    <message>
        <source>Speech is turned into text on this device. Nothing is uploaded. More languages appear when their speech models are installed.</source>
        <translation>Die Sprache wird auf diesem Gerät in Text umgewandelt. Nichts wird hochgeladen. Weitere Sprachen erscheinen, sobald ihre Sprachmodelle installiert sind.</translation>
    </message>
    <message>
        <source>Words per line: %1</source>
        <translation>Wörter pro Zeile: %1</translation>
    </message>
    <message>
        <source>Characters per line</source>
        <translation>Zeichen pro Zeile</translation>
    </message>
    <message>
        <source>Characters per line: at most %1</source>
        <translation>Zeichen pro Zeile: höchstens %1</translation>
    </message>
    <message>
        <source>Characters per line: no limit</source>
        <translation>Zeichen pro Zeile: keine Begrenzung</translation>
    </message>
    <message numerus="yes">
        <source>At most %n characters per line</source>
        <translation>
            <numerusform>Höchstens %n Zeichen pro Zeile</numerusform>
            <numerusform>Höchstens %n Zeichen pro Zeile</numerusform>
        </translation>
    </message>
    <message>
        <source>Move all captions</source>
        <translation>Alle Untertitel verschieben</translation>
    </message>
    <message>
        <source>− 0.1 s</source>
        <translation>− 0,1 s</translation>
    </message>
    <message>
        <source>+ 0.1 s</source>
        <translation>+ 0,1 s</translation>
    </message>
    <message>
        <source>Made with your voice profile</source>
        <translation>Mit Ihrem Stimmprofil erstellt</translation>
    </message>
    <message numerus="yes">
        <source>%n words to check</source>
        <translation>
            <numerusform>%n Wort zu prüfen</numerusform>
            <numerusform>%n Wörter zu prüfen</numerusform>
        </translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächstes</translation>
    </message>
    <message>
        <source>Next word to check</source>
        <translation>Nächstes zu prüfendes Wort</translation>
    </message>
    <message>
        <source>F8; Shift+F8 goes back</source>
        <translation>F8; Umschalt+F8 geht zurück</translation>
    </message>
    <message>
        <source>Next word to check (F8)</source>
        <translation>Nächstes zu prüfendes Wort (F8)</translation>
    </message>
    <message>
        <source>Tap a time to jump there. Press Return after typing to keep the change.</source>
        <translation>Klicken Sie auf eine Zeit, um dorthin zu springen. Drücken Sie nach dem Schreiben die Eingabetaste, um die Änderung zu übernehmen.</translation>
    </message>
    <message>
        <source>Make the captions again?</source>
        <translation>Untertitel neu erstellen?</translation>
    </message>
    <message>
        <source>Your edits to the captions will be replaced.</source>
        <translation>Ihre Änderungen an den Untertiteln werden ersetzt.</translation>
    </message>
    <message>
        <source>Replace my captions</source>
        <translation>Meine Untertitel ersetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop and keep what&apos;s done</source>
        <translation>Anhalten und Bisheriges behalten</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>Speech in %1 cannot be turned into captions on this device yet.</source>
        <translation>Sprache auf %1 kann auf diesem Gerät noch nicht in Untertitel umgewandelt werden.</translation>
    </message>
    <message>
        <source>The video could not be made: %1</source>
        <translation>Das Video konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>The video could not be copied into the app: %1</source>
        <translation>Das Video konnte nicht in die App kopiert werden: %1</translation>
    </message>
    <message>
        <source>This file is not a video that can be opened.</source>
        <translation>Diese Datei ist kein Video, das sich öffnen lässt.</translation>
    </message>
    <message>
        <source>This video has no sound, so there is nothing to turn into captions.</source>
        <translation>Dieses Video hat keinen Ton, daher gibt es nichts, was in Untertitel umgewandelt werden könnte.</translation>
    </message>
    <message>
        <source>No speech was heard in this video. Check the language, or type captions in by hand.</source>
        <translation>In diesem Video wurde keine Sprache erkannt. Prüfen Sie die Sprache oder geben Sie die Untertitel von Hand ein.</translation>
    </message>
    <message>
        <source>Orvana may not listen to speech. Allow Speech Recognition for it in Settings, then try again.</source>
        <translation>Orvana darf keine Sprache erkennen. Erlauben Sie die Spracherkennung in den Einstellungen und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Speech recognition is not available on this device right now. Please try again in a moment.</source>
        <translation>Die Spracherkennung ist auf diesem Gerät gerade nicht verfügbar. Bitte versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>Something went wrong.</source>
        <translation>Etwas ist schiefgelaufen.</translation>
    </message>
    <message>
        <source>This video cannot be opened.</source>
        <translation>Dieses Video lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Getting ready…</source>
        <translation>Wird vorbereitet…</translation>
    </message>
    <message>
        <source>Getting the sound from the video…</source>
        <translation>Der Ton wird aus dem Video geholt…</translation>
    </message>
    <message>
        <source>Listening…</source>
        <translation>Sprache wird erkannt…</translation>
    </message>
    <message>
        <source>Matching your script to the speech…</source>
        <translation>Ihr Skript wird mit der Sprache abgeglichen…</translation>
    </message>
    <message>
        <source>Finding pauses…</source>
        <translation>Pausen werden gesucht…</translation>
    </message>
    <message>
        <source>Matching the known lines to the speech…</source>
        <translation>Die bekannten Zeilen werden mit der Sprache abgeglichen…</translation>
    </message>
    <message>
        <source>Reading your speech…</source>
        <translation>Ihre Sprache wird ausgewertet…</translation>
    </message>
    <message>
        <source>Learning your voice…</source>
        <translation>Ihre Stimme wird gelernt…</translation>
    </message>
    <message>
        <source>Checking your voice on lines held out…</source>
        <translation>Ihre Stimme wird an zurückgehaltenen Zeilen geprüft…</translation>
    </message>
    <message>
        <source>This video has no sound, so it has no pauses to remove.</source>
        <translation>Dieses Video hat keinen Ton, daher gibt es keine Pausen zu entfernen.</translation>
    </message>
    <message>
        <source>The speaker could not be found, so the crop stays centred.</source>
        <translation>Die sprechende Person wurde nicht gefunden, daher bleibt der Ausschnitt mittig.</translation>
    </message>
    <message>
        <source>Orvana can&apos;t save this project: %1</source>
        <translation>Orvana kann dieses Projekt nicht speichern: %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>Der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>Der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the project file is locked against changes</source>
        <translation>Die Projektdatei ist gegen Änderungen gesperrt</translation>
    </message>
    <message>
        <source>Your voice: learned from %1 of speech; on your own held-out lines, errors %2 → %3</source>
        <translation>Ihre Stimme: gelernt aus %1 Sprache; an Ihren eigenen zurückgehaltenen Zeilen Fehler %2 → %3</translation>
    </message>
    <message>
        <source>Learned your voice from %1 of speech; on your own held-out lines, errors %2 → %3.</source>
        <translation>Ihre Stimme wurde aus %1 Sprache gelernt; an Ihren eigenen zurückgehaltenen Zeilen Fehler %2 → %3.</translation>
    </message>
    <message>
        <source>Your voice was not learned again: the new model was no better on your own held-out lines, errors %1 → %2.</source>
        <translation>Ihre Stimme wurde nicht neu gelernt: Das neue Modell war an Ihren eigenen zurückgehaltenen Zeilen nicht besser, Fehler %1 → %2.</translation>
    </message>
    <message>
        <source>Kept your current voice profile: on these held-out lines its errors are %1, the new one&apos;s %2.</source>
        <translation>Ihr bisheriges Stimmprofil wurde behalten: An diesen zurückgehaltenen Zeilen hat es %1 Fehler, das neue %2.</translation>
    </message>
    <message>
        <source>Your voice profile could not be read; captions were made without it</source>
        <translation>Ihr Stimmprofil konnte nicht gelesen werden; die Untertitel wurden ohne es erstellt</translation>
    </message>
    <message>
        <source>Your voice could not be learned: %1</source>
        <translation>Ihre Stimme konnte nicht gelernt werden: %1</translation>
    </message>
    <message>
        <source>Pause %1 s removed</source>
        <translation>Pause von %1 s entfernt</translation>
    </message>
    <message>
        <source>Filler word %1 s removed</source>
        <translation>Füllwort von %1 s entfernt</translation>
    </message>
    <message>
        <source>Keep this word “%1”</source>
        <translation>Dieses Wort behalten: „%1“</translation>
    </message>
    <message>
        <source>Keep this word</source>
        <translation>Dieses Wort behalten</translation>
    </message>
    <message>
        <source>Keep this pause (%1 s)</source>
        <translation>Diese Pause behalten (%1 s)</translation>
    </message>
    <message>
        <source>%1–%2  placed at %3 %</source>
        <translation>%1–%2  bei %3 % platziert</translation>
    </message>
    <message>
        <source>%1–%2  centred</source>
        <translation>%1–%2  mittig</translation>
    </message>
    <message>
        <source>%1–%2  followed</source>
        <translation>%1–%2  folgt der Person</translation>
    </message>
    <message>
        <source>Karaoke</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>Pop-in</source>
        <translation>Aufpoppen</translation>
    </message>
    <message>
        <source>Bold box</source>
        <translation>Fetter Kasten</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Gradient</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Lower third</source>
        <translation>Bauchbinde</translation>
    </message>
    <message>
        <source>Typewriter</source>
        <translation>Schreibmaschine</translation>
    </message>
    <message>
        <source>Big word</source>
        <translation>Großes Wort</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Oben</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Unten</translation>
    </message>
    <message>
        <source>Edit Caption</source>
        <translation>Untertitel bearbeiten</translation>
    </message>
    <message>
        <source>Words per Line</source>
        <translation>Wörter pro Zeile</translation>
    </message>
    <message>
        <source>Characters per Line</source>
        <translation>Zeichen pro Zeile</translation>
    </message>
    <message>
        <source>Move All Captions</source>
        <translation>Alle Untertitel verschieben</translation>
    </message>
    <message>
        <source>Move Caption</source>
        <translation>Untertitel verschieben</translation>
    </message>
    <message>
        <source>Split Caption</source>
        <translation>Untertitel teilen</translation>
    </message>
    <message>
        <source>Join Captions</source>
        <translation>Untertitel verbinden</translation>
    </message>
    <message>
        <source>Delete Caption</source>
        <translation>Untertitel löschen</translation>
    </message>
    <message>
        <source>Emphasis</source>
        <translation>Hervorhebung</translation>
    </message>
    <message>
        <source>Pick Emphasis Words</source>
        <translation>Hervorgehobene Wörter wählen</translation>
    </message>
    <message>
        <source>Clear Emphasis</source>
        <translation>Hervorhebungen entfernen</translation>
    </message>
    <message>
        <source>Words for This Video</source>
        <translation>Wörter für dieses Video</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Bildformat</translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>Füllen</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>Caption Style</source>
        <translation>Untertitelstil</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Video Format</source>
        <translation>Videoformat</translation>
    </message>
    <message>
        <source>Make Captions</source>
        <translation>Untertitel erstellen</translation>
    </message>
    <message>
        <source>Use Script</source>
        <translation>Skript verwenden</translation>
    </message>
    <message>
        <source>Re-time Words</source>
        <translation>Wörter neu ausrichten</translation>
    </message>
    <message>
        <source>Mark as Right</source>
        <translation>Als richtig markieren</translation>
    </message>
    <message>
        <source>Place the Picture</source>
        <translation>Bild platzieren</translation>
    </message>
    <message>
        <source>Reset to Automatic</source>
        <translation>Auf automatisch zurücksetzen</translation>
    </message>
    <message>
        <source>Keep the Speaker in Frame</source>
        <translation>Sprechende Person im Bild halten</translation>
    </message>
    <message>
        <source>Clear of App Buttons</source>
        <translation>Abstand zu App-Schaltflächen</translation>
    </message>
    <message>
        <source>Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed.</source>
        <translation>Um Ihre Stimme zu lernen, braucht Orvana mindestens %1 Sprache mit bekannten Wörtern; diese Zeilen enthalten %2, es fehlen also noch %3.</translation>
    </message>
    <message>
        <source>Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed. 1 line was left out: its words did not match the sound.</source>
        <translation>Um Ihre Stimme zu lernen, braucht Orvana mindestens %1 Sprache mit bekannten Wörtern; diese Zeilen enthalten %2, es fehlen also noch %3. 1 Zeile wurde ausgelassen, weil ihre Wörter nicht zum Ton passten.</translation>
    </message>
    <message>
        <source>Learning your voice needs at least %1 of speech with known words; these lines hold %2, so %3 more is needed. %4 lines were left out: their words did not match the sound.</source>
        <translation>Um Ihre Stimme zu lernen, braucht Orvana mindestens %1 Sprache mit bekannten Wörtern; diese Zeilen enthalten %2, es fehlen also noch %3. %4 Zeilen wurden ausgelassen, weil ihre Wörter nicht zum Ton passten.</translation>
    </message>
    <message>
        <source>The voice profile in %1 %2; recognition uses the plain model.</source>
        <translation>Das Stimmprofil in %1 %2; die Erkennung nutzt das einfache Modell.</translation>
    </message>
    <message>
        <source>has no record</source>
        <translation>hat keinen Datensatz</translation>
    </message>
    <message>
        <source>is from another version of Orvana</source>
        <translation>stammt aus einer anderen Version von Orvana</translation>
    </message>
    <message>
        <source>has a damaged record</source>
        <translation>hat einen beschädigten Datensatz</translation>
    </message>
    <message>
        <source>lacks its %1</source>
        <translation>hat keine Datei %1</translation>
    </message>
    <message>
        <source>could not be read</source>
        <translation>konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>could not be read: %1</source>
        <translation>konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>there is not enough room on the disk (the video takes %1, %2 are free)</source>
        <translation>auf dem Datenträger ist nicht genug Platz (das Video braucht %1, frei sind %2)</translation>
    </message>
    <message>
        <source>the file changed while it was copied. If it is still being recorded or saved, import it once that is done</source>
        <translation>die Datei hat sich während des Kopierens geändert. Wenn sie noch aufgenommen oder gespeichert wird, importieren Sie sie, sobald das abgeschlossen ist</translation>
    </message>
    <message>
        <source>No speech model is installed, so voices cannot be told apart</source>
        <translation>Es ist kein Sprachmodell installiert, daher können Stimmen nicht unterschieden werden</translation>
    </message>
    <message>
        <source>%1: its sound could not be read</source>
        <translation>%1: Der Ton konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>The sound could not be read: no temporary folder</source>
        <translation>Der Ton konnte nicht gelesen werden: kein temporärer Ordner</translation>
    </message>
</context>
<context>
    <name>EditorModel</name>
    <message>
        <source>Move Caption Start</source>
        <translation>Untertitelbeginn verschieben</translation>
    </message>
    <message>
        <source>Move Caption End</source>
        <translation>Untertitelende verschieben</translation>
    </message>
    <message>
        <source>Move Word Boundary</source>
        <translation>Wortgrenze verschieben</translation>
    </message>
    <message>
        <source>Move Caption</source>
        <translation>Untertitel verschieben</translation>
    </message>
</context>
<context>
    <name>EditorScreen</name>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Retry saving</source>
        <translation>Speichern erneut versuchen</translation>
    </message>
    <message>
        <source>Section</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Timeline height</source>
        <translation>Höhe der Zeitleiste</translation>
    </message>
    <message>
        <source>Making captions</source>
        <translation>Untertitelerstellung</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Preparing smooth playback</source>
        <translation>Vorbereitung der flüssigen Wiedergabe</translation>
    </message>
    <message>
        <source>Finding the speaker</source>
        <translation>Suche nach der sprechenden Person</translation>
    </message>
</context>
<context>
    <name>EmptyStart</name>
    <message>
        <source>Captions for any video</source>
        <translation>Untertitel für jedes Video</translation>
    </message>
    <message>
        <source>Choose a video. Orvana listens on this device, writes the captions with every word timed, and animates them in the style you pick. Unlimited videos, no watermark.</source>
        <translation>Wählen Sie ein Video. Orvana hört auf diesem Gerät zu, schreibt die Untertitel mit der Zeit jedes Wortes und animiert sie im Stil Ihrer Wahl. Beliebig viele Videos, kein Wasserzeichen.</translation>
    </message>
    <message>
        <source>Copying the video…</source>
        <translation>Das Video wird kopiert…</translation>
    </message>
    <message>
        <source>Choose a video…</source>
        <translation>Video auswählen…</translation>
    </message>
    <message>
        <source>or drop a video file here</source>
        <translation>oder eine Videodatei hier ablegen</translation>
    </message>
    <message>
        <source>%1 % of the video copied</source>
        <translation>%1 % des Videos kopiert</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel copying the video</source>
        <translation>Kopieren des Videos abbrechen</translation>
    </message>
</context>
<context>
    <name>ExportController</name>
    <message>
        <source>Making the video…</source>
        <translation>Das Video wird erstellt…</translation>
    </message>
</context>
<context>
    <name>ExportTab</name>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>H.264 (plays everywhere)</source>
        <translation>H.264 (läuft überall)</translation>
    </message>
    <message>
        <source>HEVC (smaller file)</source>
        <translation>HEVC (kleinere Datei)</translation>
    </message>
    <message>
        <source>Export video</source>
        <translation>Video exportieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save to Files</source>
        <translation>In Dateien speichern</translation>
    </message>
    <message>
        <source>Cancel saving</source>
        <translation>Speichern abbrechen</translation>
    </message>
    <message>
        <source>Exported videos never carry a watermark and keep the sound of the source video.</source>
        <translation>Exportierte Videos tragen nie ein Wasserzeichen und behalten den Ton des Ausgangsvideos.</translation>
    </message>
    <message>
        <source>Subtitle files</source>
        <translation>Untertiteldateien</translation>
    </message>
    <message>
        <source>For YouTube, Vimeo and video editors. Only the captions inside the trimmed part are included.</source>
        <translation>Für YouTube, Vimeo und Videoschnittprogramme. Nur die Untertitel im gekürzten Teil werden aufgenommen.</translation>
    </message>
    <message>
        <source>Save SRT file</source>
        <translation>SRT-Datei speichern</translation>
    </message>
    <message>
        <source>Save VTT file</source>
        <translation>VTT-Datei speichern</translation>
    </message>
    <message>
        <source>Save ASS file</source>
        <translation>ASS-Datei speichern</translation>
    </message>
    <message>
        <source>Speaker names in SRT files</source>
        <translation>Sprechernamen in SRT-Dateien</translation>
    </message>
    <message>
        <source>A caption begins with its speaker&apos;s name where the speaker changes</source>
        <translation>Ein Untertitel beginnt mit dem Namen des Sprechers, wenn der Sprecher wechselt</translation>
    </message>
    <message>
        <source>Where the speaker changes, a caption begins with their name: “ANNA: Hello”. WebVTT and ASS files always name the speakers.</source>
        <translation>Wo der Sprecher wechselt, beginnt ein Untertitel mit seinem Namen: „ANNA: Hallo“. WebVTT- und ASS-Dateien nennen die Sprecher immer.</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close find</source>
        <translation>Suche schließen</translation>
    </message>
    <message>
        <source>Replace with</source>
        <translation>Ersetzen durch</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriger</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Ganze Wörter</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Also add to Words for this video</source>
        <translation>Auch zu „Wörter für dieses Video“ hinzufügen</translation>
    </message>
</context>
<context>
    <name>FontsDialog</name>
    <message>
        <source>Search the installed fonts</source>
        <translation>Installierte Schriften durchsuchen</translation>
    </message>
    <message>
        <source>Search fonts</source>
        <translation>Schriften suchen</translation>
    </message>
    <message>
        <source>Styles ›</source>
        <translation>Schnitte ›</translation>
    </message>
    <message>
        <source>Styles of %1</source>
        <translation>Schnitte von %1</translation>
    </message>
    <message>
        <source>No installed font has that name.</source>
        <translation>Keine installierte Schrift hat diesen Namen.</translation>
    </message>
    <message>
        <source>‹ All fonts</source>
        <translation>‹ Alle Schriften</translation>
    </message>
    <message>
        <source>All fonts</source>
        <translation>Alle Schriften</translation>
    </message>
    <message>
        <source>This family has no styles to choose from.</source>
        <translation>Diese Schriftfamilie hat keine Schnitte zur Auswahl.</translation>
    </message>
    <message>
        <source>More fonts</source>
        <translation>Weitere Schriften</translation>
    </message>
</context>
<context>
    <name>FormatPart</name>
    <message>
        <source>Finding the speaker…</source>
        <translation>Sprechende Person wird gesucht…</translation>
    </message>
</context>
<context>
    <name>FormatTab</name>
    <message>
        <source>Project name</source>
        <translation>Projektname</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Bildformat</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fit shows the whole video, Fill crops it to the new shape, Blurred fill puts a soft copy behind it.</source>
        <translation>Einpassen zeigt das ganze Video, Füllen schneidet es auf das neue Bildformat zu, Unscharf füllen legt eine weichgezeichnete Kopie dahinter.</translation>
    </message>
    <message>
        <source>Keep the speaker in frame</source>
        <translation>Sprechende Person im Bild halten</translation>
    </message>
    <message>
        <source>Drag the picture sideways to place it yourself for this shot.</source>
        <translation>Ziehen Sie das Bild seitwärts, um es für diese Einstellung selbst zu platzieren.</translation>
    </message>
    <message>
        <source>Reset to automatic</source>
        <translation>Auf automatisch zurücksetzen</translation>
    </message>
    <message>
        <source>The crop follows the speaker again in this shot.</source>
        <translation>Der Ausschnitt folgt in dieser Einstellung wieder der sprechenden Person.</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>Start: %1</source>
        <translation>Anfang: %1</translation>
    </message>
    <message>
        <source>End: %1</source>
        <translation>Ende: %1</translation>
    </message>
    <message>
        <source>Start here</source>
        <translation>Hier anfangen</translation>
    </message>
    <message>
        <source>End here</source>
        <translation>Hier enden</translation>
    </message>
    <message>
        <source>Whole video</source>
        <translation>Ganzes Video</translation>
    </message>
    <message>
        <source>Length after trimming: %1</source>
        <translation>Länge nach dem Kürzen: %1</translation>
    </message>
    <message>
        <source>Cuts</source>
        <translation>Schnitte</translation>
    </message>
    <message>
        <source>Remove pauses longer than</source>
        <translation>Pausen entfernen, länger als</translation>
    </message>
    <message>
        <source>Pause length</source>
        <translation>Pausenlänge</translation>
    </message>
    <message>
        <source>Remove filler words</source>
        <translation>Füllwörter entfernen</translation>
    </message>
    <message>
        <source>Length after cutting: %1</source>
        <translation>Länge nach den Schnitten: %1</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Keep: %1</source>
        <translation>Behalten: %1</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 bei %2</translation>
    </message>
</context>
<context>
    <name>JobProgress</name>
    <message>
        <source>%1 %2 %</source>
        <translation>%1 %2 %</translation>
    </message>
    <message numerus="yes">
        <source>%1 %2 % — about %n min left</source>
        <translation>
            <numerusform>%1 %2 % – noch etwa %n Minute</numerusform>
            <numerusform>%1 %2 % – noch etwa %n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 %2 % — about %n s left</source>
        <translation>
            <numerusform>%1 %2 % – noch etwa %n Sekunde</numerusform>
            <numerusform>%1 %2 % – noch etwa %n Sekunden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>New Project from a Video…</source>
        <translation>Neues Projekt aus einem Video…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Request a feature</source>
        <translation>Funktion vorschlagen</translation>
    </message>
</context>
<context>
    <name>PlaybackPart</name>
    <message>
        <source>Preparing smooth playback…</source>
        <translation>Flüssige Wiedergabe wird vorbereitet…</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Preview. Tap to play or pause, drag up or down to move the captions.</source>
        <translation>Vorschau. Klicken zum Abspielen oder Anhalten, nach oben oder unten ziehen, um die Untertitel zu verschieben.</translation>
    </message>
    <message>
        <source>Preview. Tap to play or pause, drag up or down to move the captions, sideways to place the picture.</source>
        <translation>Vorschau. Klicken zum Abspielen oder Anhalten, nach oben oder unten ziehen, um die Untertitel zu verschieben, seitwärts, um das Bild zu platzieren.</translation>
    </message>
    <message>
        <source>Nothing to play: the cuts remove all of the trimmed video. Keep a cut or widen the trim.</source>
        <translation>Nichts abzuspielen: Die Schnitte entfernen das ganze gekürzte Video. Behalten Sie einen Schnitt oder kürzen Sie weniger.</translation>
    </message>
    <message>
        <source>Preparing the preview</source>
        <translation>Vorschau wird vorbereitet</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>ProjectList</name>
    <message>
        <source>Projects</source>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Your projects appear here.</source>
        <translation>Hier erscheinen Ihre Projekte.</translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation>Löschen…</translation>
    </message>
</context>
<context>
    <name>RootView</name>
    <message>
        <source>New project</source>
        <translation>Neues Projekt</translation>
    </message>
    <message>
        <source>Make captions for a new video</source>
        <translation>Untertitel für ein neues Video erstellen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Choose a video</source>
        <translation>Video auswählen</translation>
    </message>
    <message>
        <source>Something went wrong</source>
        <translation>Etwas ist schiefgelaufen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Delete this project?</source>
        <translation>Dieses Projekt löschen?</translation>
    </message>
    <message>
        <source>The project and its copy of the video are removed from this app. Your original video is not touched.</source>
        <translation>Das Projekt und seine Kopie des Videos werden aus dieser App entfernt. Ihr ursprüngliches Video bleibt unberührt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Leave without saving?</source>
        <translation>Ohne Speichern verlassen?</translation>
    </message>
    <message>
        <source>%1. Your latest changes will be lost.</source>
        <translation>%1. Ihre letzten Änderungen gehen verloren.</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>Ohne Speichern verlassen</translation>
    </message>
</context>
<context>
    <name>SaveFile</name>
    <message>
        <source>The file could not be saved: </source>
        <translation>Die Datei konnte nicht gespeichert werden: </translation>
    </message>
</context>
<context>
    <name>ScriptDialog</name>
    <message>
        <source>Use my script</source>
        <translation>Mein Skript verwenden</translation>
    </message>
    <message>
        <source>Paste the words spoken in the video. The captions use them exactly as written; the timing comes from the speech.</source>
        <translation>Fügen Sie die im Video gesprochenen Wörter ein. Die Untertitel übernehmen sie genau so, wie sie geschrieben sind; die Zeiten kommen aus der Sprache.</translation>
    </message>
    <message>
        <source>Paste or type your script</source>
        <translation>Skript einfügen oder eintippen</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>Skript</translation>
    </message>
    <message>
        <source>Load text file…</source>
        <translation>Textdatei laden…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Make captions</source>
        <translation>Untertitel erstellen</translation>
    </message>
    <message>
        <source>Choose a text file</source>
        <translation>Textdatei auswählen</translation>
    </message>
    <message>
        <source>Text files (*.txt *.text *.md)</source>
        <translation>Textdateien (*.txt *.text *.md)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n Wort</numerusform>
            <numerusform>%n Wörter</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Captions</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Write numbers as digits</source>
        <translation>Zahlen als Ziffern schreiben</translation>
    </message>
    <message>
        <source>Captions made from English speech show 25, 10:30 a.m., 5% and $4.50 instead of the words said. One to nine stay words.</source>
        <translation>Untertitel aus englischer Sprache zeigen 25, 10:30 a.m., 5% und $4.50 statt der gesprochenen Wörter. Eins bis neun bleiben Wörter.</translation>
    </message>
    <message>
        <source>Words to check</source>
        <translation>Zu prüfende Wörter</translation>
    </message>
    <message>
        <source>Fewer</source>
        <translation>Weniger</translation>
    </message>
    <message>
        <source>About one in five</source>
        <translation>Etwa jedes fünfte</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Words the recogniser was unsure of are marked in the captions list; F8 goes to the next one.</source>
        <translation>Wörter, bei denen sich die Erkennung unsicher war, sind in der Untertitelliste markiert; F8 springt zum nächsten.</translation>
    </message>
    <message>
        <source>Words Orvana should know</source>
        <translation>Wörter, die Orvana kennen soll</translation>
    </message>
    <message>
        <source>Dashwood
Kubernetes cluster</source>
        <translation>Dashwood
Kubernetes-Cluster</translation>
    </message>
    <message>
        <source>Names of people, brands and places, and words of your trade, one a line. Make captions in every project listens for them and writes them exactly as typed.</source>
        <translation>Namen von Personen, Marken und Orten sowie Fachwörter, eines pro Zeile. „Untertitel erstellen“ achtet in jedem Projekt auf sie und schreibt sie genau so, wie sie hier stehen.</translation>
    </message>
    <message>
        <source>Your voice</source>
        <translation>Ihre Stimme</translation>
    </message>
    <message>
        <source>Forget my voice</source>
        <translation>Meine Stimme vergessen</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Your videos, speech and captions stay on this device. No account, no tracking, no servers. Support: %1</source>
        <translation>Ihre Videos, Ihre Sprache und Ihre Untertitel bleiben auf diesem Gerät. Kein Konto, keine Verfolgung, keine Server. Hilfe: %1</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>The window shows its texts in this language the next time Orvana starts. System follows the language of the desktop.</source>
        <translation>Das Fenster zeigt seine Texte beim nächsten Start von Orvana in dieser Sprache. „System“ folgt der Sprache der Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Speicherplatz</translation>
    </message>
    <message>
        <source>Preview copies and other files Orvana can make again: %1 of %2</source>
        <translation>Vorschaukopien und andere Dateien, die Orvana neu erstellen kann: %1 von %2</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Clear the preview copies</source>
        <translation>Vorschaukopien löschen</translation>
    </message>
    <message>
        <source>Keep at most</source>
        <translation>Höchstens behalten</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>5 GB</source>
        <translation>5 GB</translation>
    </message>
    <message>
        <source>10 GB</source>
        <translation>10 GB</translation>
    </message>
    <message>
        <source>20 GB</source>
        <translation>20 GB</translation>
    </message>
    <message>
        <source>50 GB</source>
        <translation>50 GB</translation>
    </message>
    <message>
        <source>100 GB</source>
        <translation>100 GB</translation>
    </message>
    <message>
        <source>Automatic keeps the smaller of 20 GB and a quarter of the free space. The copies of the projects opened longest ago go first, and none is made when the disk would have less than 2 GB free.</source>
        <translation>Automatisch behält höchstens 20 GB oder ein Viertel des freien Speicherplatzes, je nachdem, was kleiner ist. Die Kopien der am längsten nicht geöffneten Projekte werden zuerst entfernt, und es wird keine erstellt, wenn auf dem Datenträger weniger als 2 GB frei blieben.</translation>
    </message>
</context>
<context>
    <name>SpeakerMenu</name>
    <message>
        <source>%1: this line and the rest of this turn</source>
        <translation>%1: diese Zeile und der Rest dieses Redebeitrags</translation>
    </message>
    <message>
        <source>%1: this line</source>
        <translation>%1: diese Zeile</translation>
    </message>
    <message>
        <source>This line</source>
        <translation>Diese Zeile</translation>
    </message>
    <message>
        <source>This line and the rest of this turn</source>
        <translation>Diese Zeile und der Rest dieses Redebeitrags</translation>
    </message>
</context>
<context>
    <name>SpeakersSection</name>
    <message>
        <source>Speakers</source>
        <translation>Sprecher</translation>
    </message>
    <message>
        <source>Colour of %1</source>
        <translation>Farbe von %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name of speaker %1</source>
        <translation>Name von Sprecher %1</translation>
    </message>
    <message>
        <source>1 caption</source>
        <translation>1 Untertitel</translation>
    </message>
    <message numerus="yes">
        <source>%n captions</source>
        <translation>
            <numerusform>%n Untertitel</numerusform>
            <numerusform>%n Untertitel</numerusform>
        </translation>
    </message>
    <message>
        <source>Merge into…</source>
        <translation>Zusammenführen…</translation>
    </message>
    <message>
        <source>Merge %1 into…</source>
        <translation>%1 zusammenführen mit…</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Speakers: %1</source>
        <translation>Sprecher: %1</translation>
    </message>
    <message>
        <source>How many speakers</source>
        <translation>Wie viele Sprecher</translation>
    </message>
    <message>
        <source>Find speakers again</source>
        <translation>Sprecher neu suchen</translation>
    </message>
    <message>
        <source>Finding speakers</source>
        <translation>Sprecher werden gesucht</translation>
    </message>
</context>
<context>
    <name>StyleTab</name>
    <message>
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Spoken word and emphasis colour</source>
        <translation>Farbe für gesprochenes Wort und Hervorhebung</translation>
    </message>
    <message>
        <source>Box colour</source>
        <translation>Kastenfarbe</translation>
    </message>
    <message>
        <source>Outline colour</source>
        <translation>Konturfarbe</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>You can also drag up or down on the preview to place the captions exactly.</source>
        <translation>Sie können die Untertitel auch durch Ziehen nach oben oder unten in der Vorschau genau platzieren.</translation>
    </message>
    <message>
        <source>Show app buttons area</source>
        <translation>Bereich der App-Schaltflächen zeigen</translation>
    </message>
    <message>
        <source>Shades where video apps put their buttons and text, in the preview only</source>
        <translation>Schattiert, wo Video-Apps ihre Schaltflächen und Texte zeigen, nur in der Vorschau</translation>
    </message>
    <message>
        <source>Bottom keeps the captions above the apps&apos; text. Drag on past it to put them there anyway.</source>
        <translation>Unten hält die Untertitel über den Texten der Apps. Ziehen Sie weiter, um sie trotzdem dorthin zu setzen.</translation>
    </message>
    <message>
        <source>Keep lines clear of the side buttons</source>
        <translation>Zeilen von den seitlichen Schaltflächen fernhalten</translation>
    </message>
    <message>
        <source>Lines beside the apps&apos; buttons on the right are wrapped short of them</source>
        <translation>Zeilen neben den Schaltflächen der Apps rechts werden vor ihnen umbrochen</translation>
    </message>
    <message>
        <source>Capital letters</source>
        <translation>Großbuchstaben</translation>
    </message>
    <message>
        <source>Emphasis words</source>
        <translation>Hervorgehobene Wörter</translation>
    </message>
    <message>
        <source>Words with emphasis are shown in the spoken-word colour, and bigger in the Big word style. Choose them per caption from its … menu, or:</source>
        <translation>Hervorgehobene Wörter erscheinen in der Farbe des gesprochenen Wortes und im Stil „Großes Wort“ größer. Wählen Sie sie für jeden Untertitel in seinem Menü „…“ aus, oder:</translation>
    </message>
    <message>
        <source>Pick them for me</source>
        <translation>Für mich auswählen</translation>
    </message>
    <message>
        <source>Clear all</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Colour by speaker</source>
        <translation>Nach Sprecher einfärben</translation>
    </message>
    <message>
        <source>Each speaker&apos;s captions in that speaker&apos;s colour</source>
        <translation>Die Untertitel jedes Sprechers in dessen Farbe</translation>
    </message>
</context>
<context>
    <name>Timeline</name>
    <message>
        <source>Timeline</source>
        <translation>Zeitleiste</translation>
    </message>
</context>
<context>
    <name>WordMenu</name>
    <message>
        <source>Replace with %1</source>
        <translation>Ersetzen durch %1</translation>
    </message>
    <message>
        <source>No suggestions</source>
        <translation>Keine Vorschläge</translation>
    </message>
    <message>
        <source>Mark as right</source>
        <translation>Als richtig markieren</translation>
    </message>
    <message>
        <source>Add to my words</source>
        <translation>Zu meinen Wörtern hinzufügen</translation>
    </message>
</context>
<context>
    <name>WordsDialog</name>
    <message>
        <source>Words for this video</source>
        <translation>Wörter für dieses Video</translation>
    </message>
    <message>
        <source>Names of people, brands and places, and words of your trade, one a line. Make captions listens for them and writes them exactly as typed here, beside the words in Settings.</source>
        <translation>Namen von Personen, Marken und Orten sowie Fachwörter, eines pro Zeile. „Untertitel erstellen“ achtet auf sie und schreibt sie genau so, wie sie hier stehen, zusätzlich zu den Wörtern in den Einstellungen.</translation>
    </message>
    <message>
        <source>Dashwood
Kubernetes cluster</source>
        <translation>Dashwood
Kubernetes-Cluster</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>orvana::AppSettings</name>
    <message>
        <source>Spelling is off: no Hunspell dictionary for %1 is installed.</source>
        <translation>Die Rechtschreibprüfung ist aus: Für %1 ist kein Hunspell-Wörterbuch installiert.</translation>
    </message>
    <message>
        <source>Left out, as they cannot be said in %1: %2</source>
        <translation>Ausgelassen, da sie auf %1 nicht gesprochen werden können: %2</translation>
    </message>
</context>
<context>
    <name>orvana::Browser</name>
    <message>
        <source>Video files (%1)</source>
        <translation>Videodateien (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Copying the video…</source>
        <translation>Das Video wird kopiert…</translation>
    </message>
</context>
<context>
    <name>orvana::EditorModel</name>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederherstellen: %1</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>orvana::EditorSession</name>
    <message>
        <source>Captions</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Your video is ready: %1</source>
        <translation>Ihr Video ist fertig: %1</translation>
    </message>
    <message>
        <source>SubRip subtitles (*.srt)</source>
        <translation>SubRip-Untertitel (*.srt)</translation>
    </message>
    <message>
        <source>WebVTT subtitles (*.vtt)</source>
        <translation>WebVTT-Untertitel (*.vtt)</translation>
    </message>
    <message>
        <source>ASS subtitles (*.ass)</source>
        <translation>ASS-Untertitel (*.ass)</translation>
    </message>
    <message>
        <source>MPEG-4 video (*.mp4)</source>
        <translation>MPEG-4-Video (*.mp4)</translation>
    </message>
    <message>
        <source>Saving the video… %1%</source>
        <translation>Das Video wird gespeichert… %1 %</translation>
    </message>
    <message>
        <source>Saving the subtitles… %1%</source>
        <translation>Die Untertitel werden gespeichert… %1 %</translation>
    </message>
    <message>
        <source>Saved.</source>
        <translation>Gespeichert.</translation>
    </message>
</context>
<context>
    <name>orvana::FindPart</name>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message numerus="yes">
        <source>Replaced %n</source>
        <translation>
            <numerusform>%n ersetzt</numerusform>
            <numerusform>%n ersetzt</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvana::JobAnnouncer</name>
    <message>
        <source>%1 started</source>
        <translation>%1 gestartet</translation>
    </message>
    <message>
        <source>%1: %2% done</source>
        <translation>%1: %2 % erledigt</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>%1 stopped</source>
        <translation>%1 angehalten</translation>
    </message>
    <message>
        <source>%1 done</source>
        <translation>%1 abgeschlossen</translation>
    </message>
</context>
<context>
    <name>orvana::LookPart</name>
    <message>
        <source>Colour by Speaker</source>
        <translation>Nach Sprecher einfärben</translation>
    </message>
</context>
<context>
    <name>orvana::PlaybackPart</name>
    <message>
        <source>Playing from the video itself: too little room on the disk for a smooth-playback copy</source>
        <translation>Wiedergabe direkt aus dem Video: zu wenig Platz auf dem Datenträger für eine Kopie zur flüssigen Wiedergabe</translation>
    </message>
</context>
<context>
    <name>orvana::SpeakersPart</name>
    <message>
        <source>Rename Speaker</source>
        <translation>Sprecher umbenennen</translation>
    </message>
    <message>
        <source>Speaker Colour</source>
        <translation>Sprecherfarbe</translation>
    </message>
    <message>
        <source>Merge Speakers</source>
        <translation>Sprecher zusammenführen</translation>
    </message>
    <message>
        <source>Change Speaker</source>
        <translation>Sprecher ändern</translation>
    </message>
    <message>
        <source>Finding speakers is not available here.</source>
        <translation>Die Sprechersuche ist hier nicht verfügbar.</translation>
    </message>
    <message>
        <source>Finding speakers…</source>
        <translation>Sprecher werden gesucht…</translation>
    </message>
    <message>
        <source>Finding speakers</source>
        <translation>Sprechersuche</translation>
    </message>
    <message>
        <source>Find Speakers</source>
        <translation>Sprecher suchen</translation>
    </message>
    <message numerus="yes">
        <source>Found %n speakers.</source>
        <translation>
            <numerusform>%n Sprecher gefunden.</numerusform>
            <numerusform>%n Sprecher gefunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>No speech was found, so the lines have no speakers.</source>
        <translation>Es wurde keine Sprache gefunden, daher haben die Zeilen keine Sprecher.</translation>
    </message>
    <message>
        <source>Only one voice was found, so the lines have no speakers.</source>
        <translation>Es wurde nur eine Stimme gefunden, daher haben die Zeilen keine Sprecher.</translation>
    </message>
    <message>
        <source>Speaker %1</source>
        <translation>Sprecher %1</translation>
    </message>
</context>
<context>
    <name>orvana::TimelineStrip</name>
    <message>
        <source>%1, line %2 of %3, %4: %5</source>
        <translation>%1, Zeile %2 von %3, %4: %5</translation>
    </message>
    <message>
        <source>%1, line %2 of %3: %4</source>
        <translation>%1, Zeile %2 von %3: %4</translation>
    </message>
    <message numerus="yes">
        <source>%1, %n caption lines</source>
        <translation>
            <numerusform>%1, %n Untertitelzeile</numerusform>
            <numerusform>%1, %n Untertitelzeilen</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading the sound…</source>
        <translation>Ton wird gelesen…</translation>
    </message>
    <message>
        <source>No sound</source>
        <translation>Kein Ton</translation>
    </message>
</context>
<context>
    <name>orvana::ViewHelper</name>
    <message>
        <source>More fonts…</source>
        <translation>Weitere Schriften…</translation>
    </message>
    <message>
        <source>“%1” is not installed on this computer; captions are drawn with %2.</source>
        <translation>„%1“ ist auf diesem Computer nicht installiert; die Untertitel werden mit %2 gezeichnet.</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fill</source>
        <translation>Füllen</translation>
    </message>
    <message>
        <source>Blurred fill</source>
        <translation>Unscharf füllen</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>This file can&apos;t be read.</source>
        <translation>Diese Datei lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>This file is too large for a script. Choose a text file under 1 MB.</source>
        <translation>Diese Datei ist zu groß für ein Skript. Wählen Sie eine Textdatei unter 1 MB.</translation>
    </message>
    <message>
        <source>This file isn&apos;t plain text. Choose a text file saved as UTF-8.</source>
        <translation>Diese Datei ist kein reiner Text. Wählen Sie eine als UTF-8 gespeicherte Textdatei.</translation>
    </message>
    <message>
        <source>This file can&apos;t be read: %1.</source>
        <translation>Diese Datei lässt sich nicht lesen: %1.</translation>
    </message>
</context>
<context>
    <name>orvana::VoiceSettings</name>
    <message>
        <source>Your voice: not learned yet. Orvana learns it in the background once your projects hold 2 minutes of captions you typed over or confirmed, made from your script, or exported, and keeps what it learned only when it recognises you better.</source>
        <translation>Ihre Stimme: noch nicht gelernt. Orvana lernt sie im Hintergrund, sobald Ihre Projekte 2 Minuten Untertitel enthalten, die Sie überschrieben oder bestätigt, aus Ihrem Skript erstellt oder exportiert haben, und behält das Gelernte nur, wenn es Sie damit besser erkennt.</translation>
    </message>
    <message>
        <source>Your voice could not be forgotten: %1</source>
        <translation>Ihre Stimme konnte nicht vergessen werden: %1</translation>
    </message>
</context>
<context>
    <name>orvana::VoiceTraining</name>
    <message>
        <source>Getting ready to learn your voice…</source>
        <translation>Das Lernen Ihrer Stimme wird vorbereitet…</translation>
    </message>
</context>
</TS>
