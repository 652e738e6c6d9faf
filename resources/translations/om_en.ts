<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>HelpWindow</name>
    <message>
        <source>&lt;b&gt;I - Raccourcis globaux&lt;/b&gt;</source>
        <translation>&lt;b&gt;I - Global shortcuts&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;i ==&gt; Sur la Cellule active, affichage des informations relatives au flux vidéo (dimension, débit, encodage, perte de paquets…)</source>
        <translation>&amp;emsp;i ==&gt; On the active cell, shows information about the video stream (size, bit rate, encoding, packet loss…)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + i ==&gt; Idem que ci-dessus, mais l&apos;action porte sur les Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + i ==&gt; Same as above, for the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;5 ==&gt; Permet de sélectionner la Cellule active</source>
        <translation>&amp;emsp;5 ==&gt; Selects the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;s ==&gt; Snapshot dans la Cellule active</source>
        <translation>&amp;emsp;s ==&gt; Snapshot of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + s ==&gt; Snapshot des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + s ==&gt; Snapshot of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;o ==&gt; Afficher les objets de la caméra</source>
        <translation>&amp;emsp;o ==&gt; Shows the camera&apos;s objects</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + o ==&gt; Afficher les objets des caméras des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + o ==&gt; Shows the objects of the cameras of the mosaic&apos;s cells</translation>
    </message>
    <message>
        <source>&amp;emsp;* ==&gt; Affiche le nom de la caméra en grand</source>
        <translation>&amp;emsp;* ==&gt; Shows the camera&apos;s name in large letters</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUECAMERA/ ==&gt; Appel d’une caméra dans la Cellule active</source>
        <translation>&amp;emsp;/CAMERAVIEWCODE/ ==&gt; Calls a camera into the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUEMOSAIQUE/ ==&gt; Appel d&apos;une Mosaique par son Code Vue</source>
        <translation>&amp;emsp;/MOSAICVIEWCODE/ ==&gt; Calls a mosaic by its view code</translation>
    </message>
    <message>
        <source>&amp;emsp;/+CODEVUEMOSAIQUE/ ==&gt; Appel d&apos;une Mosaique depuis une autre Mosaique</source>
        <translation>&amp;emsp;/+MOSAICVIEWCODE/ ==&gt; Calls a mosaic from another mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUECAMERA-CODEVUEECRANPASSIF/ ==&gt; Affecte une vue caméra à un écran passif</source>
        <translation>&amp;emsp;/CAMERAVIEWCODE-PASSIVESCREENVIEWCODE/ ==&gt; Assigns a camera view to a passive screen</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUEMOSAIQUE-CODEVUEECRANPASSIF/ ==&gt; Affecte une Mosaique à un écran passif</source>
        <translation>&amp;emsp;/MOSAICVIEWCODE-PASSIVESCREENVIEWCODE/ ==&gt; Assigns a mosaic to a passive screen</translation>
    </message>
    <message>
        <source>&lt;b&gt;II - Mode Live&lt;/b&gt;</source>
        <translation>&lt;b&gt;II - Live mode&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;p ==&gt; Mode Player de la Cellule active</source>
        <translation>&amp;emsp;p ==&gt; Player mode of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + p ==&gt; Mode Player Synchronisé des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + p ==&gt; Synchronized player mode of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;r ==&gt; Forcer l&apos;enregistrement régulier Cellule active (on/off)</source>
        <translation>&amp;emsp;r ==&gt; Forced regular recording of the active cell (on/off)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + r ==&gt; Forcer l&apos;enregistrement régulier des Cellules de la Mosaïque (on/off)</source>
        <translation>&amp;emsp;shift + r ==&gt; Forced regular recording of the cells of the mosaic (on/off)</translation>
    </message>
    <message>
        <source>&amp;emsp;m ==&gt; Affichage de la loupe numérique (puis zoom avec la molette de souris)</source>
        <translation>&amp;emsp;m ==&gt; Shows the digital magnifier (then zoom with the mouse wheel)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + m ==&gt; Affichage de la loupe numérique dans les Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + m ==&gt; Shows the digital magnifier in the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + l ==&gt; Démarrer/arrêter l&apos;affichage du Flux live</source>
        <translation>&amp;emsp;ctrl + l ==&gt; Starts/stops showing the live stream</translation>
    </message>
    <message>
        <source>• PTZ:</source>
        <translation>• PTZ:</translation>
    </message>
    <message>
        <source>&amp;emsp;+ ==&gt; Zoom</source>
        <translation>&amp;emsp;+ ==&gt; Zoom in</translation>
    </message>
    <message>
        <source>&amp;emsp;- ==&gt; Dézoom</source>
        <translation>&amp;emsp;- ==&gt; Zoom out</translation>
    </message>
    <message>
        <source>&amp;emsp;0 ==&gt; Dézoom max ou position initiale</source>
        <translation>&amp;emsp;0 ==&gt; Full zoom out or home position</translation>
    </message>
    <message>
        <source>&amp;emsp;1,2,3,6,9,8,7,4 ==&gt; Déplacement PTZ</source>
        <translation>&amp;emsp;1,2,3,6,9,8,7,4 ==&gt; PTZ move</translation>
    </message>
    <message>
        <source>&lt;b&gt;III - Mode Player&lt;/b&gt;</source>
        <translation>&lt;b&gt;III - Player mode&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;l ==&gt; Mode Live de la Cellule active</source>
        <translation>&amp;emsp;l ==&gt; Live mode of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + l ==&gt; Mode Live des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + l ==&gt; Live mode of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;r ==&gt; Basculer sur la relecture des Enregistrements Régulier</source>
        <translation>&amp;emsp;r ==&gt; Switches to playback of the regular recordings</translation>
    </message>
    <message>
        <source>&amp;emsp;a ==&gt; Basculer sur la relecture des Enregistrements d&apos;Alarmes</source>
        <translation>&amp;emsp;a ==&gt; Switches to playback of the alarm recordings</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche droite ==&gt; Lecture avant</source>
        <translation>&amp;emsp;ctrl + Right arrow ==&gt; Play forward</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche gauche ==&gt; Lecture arrière</source>
        <translation>&amp;emsp;ctrl + Left arrow ==&gt; Play backward</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche haute ==&gt; Accélération de la relecture</source>
        <translation>&amp;emsp;ctrl + Up arrow ==&gt; Faster playback</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche bas ==&gt; Ralentissement de la relecture</source>
        <translation>&amp;emsp;ctrl + Down arrow ==&gt; Slower playback</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Barre d&apos;espace ==&gt; Revenir 5 secondes en arrière</source>
        <translation>&amp;emsp;ctrl + Space bar ==&gt; Back 5 seconds</translation>
    </message>
    <message>
        <source>&amp;emsp;0 ==&gt; Retour à la vitesse de relecture par défaut (x1)</source>
        <translation>&amp;emsp;0 ==&gt; Back to the default playback speed (x1)</translation>
    </message>
    <message>
        <source>&amp;emsp;Barre d&apos;espace ==&gt; Lecture/Pause</source>
        <translation>&amp;emsp;Space bar ==&gt; Play/Pause</translation>
    </message>
    <message>
        <source>&amp;emsp;Molette de souris ==&gt; Zoom numérique</source>
        <translation>&amp;emsp;Mouse wheel ==&gt; Digital zoom</translation>
    </message>
    <message>
        <source>• Si le curseur de souris est positionné sur la Timeline :</source>
        <translation>• With the mouse pointer over the timeline:</translation>
    </message>
    <message>
        <source>&amp;emsp;Molette de souris ==&gt; Zoom/dézoom de l&apos;intervalle</source>
        <translation>&amp;emsp;Mouse wheel ==&gt; Zoom the interval in/out</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + molette de souris ==&gt; Zoom/dézoom rapide de l&apos;intervalle</source>
        <translation>&amp;emsp;ctrl + mouse wheel ==&gt; Zoom the interval in/out quickly</translation>
    </message>
    <message>
        <source>&amp;emsp;Clic-droit ==&gt; Options avancées de l&apos;intervalle</source>
        <translation>&amp;emsp;Right click ==&gt; Advanced interval options</translation>
    </message>
</context>
</TS>
