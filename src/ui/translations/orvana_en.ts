<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CaptionsTab</name>
    <message numerus="yes">
        <source>At most %n characters per line</source>
        <translation>
            <numerusform>At most %n character per line</numerusform>
            <numerusform>At most %n characters per line</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words to check</source>
        <translation>
            <numerusform>%n word to check</numerusform>
            <numerusform>%n words to check</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>JobProgress</name>
    <message numerus="yes">
        <source>%1 %2 % — about %n min left</source>
        <translation>
            <numerusform>%1 %2 % — about %n min left</numerusform>
            <numerusform>%1 %2 % — about %n min left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 %2 % — about %n s left</source>
        <translation>
            <numerusform>%1 %2 % — about %n s left</numerusform>
            <numerusform>%1 %2 % — about %n s left</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScriptDialog</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SpeakersSection</name>
    <message numerus="yes">
        <source>%n captions</source>
        <translation>
            <numerusform>%n caption</numerusform>
            <numerusform>%n captions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvana::FindPart</name>
    <message numerus="yes">
        <source>Replaced %n</source>
        <translation>
            <numerusform>Replaced %n</numerusform>
            <numerusform>Replaced %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvana::SpeakersPart</name>
    <message numerus="yes">
        <source>Found %n speakers.</source>
        <translation>
            <numerusform>Found %n speaker.</numerusform>
            <numerusform>Found %n speakers.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvana::TimelineStrip</name>
    <message numerus="yes">
        <source>%1, %n caption lines</source>
        <translation>
            <numerusform>%1, %n caption line</numerusform>
            <numerusform>%1, %n caption lines</numerusform>
        </translation>
    </message>
</context>
</TS>
